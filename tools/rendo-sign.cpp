// The publisher's tool for update lists: makes a key pair, and writes a signed list for a folder of files.
//
//   rendo-sign keygen <secret key file>
//   rendo-sign list <secret key file> <folder> <version> <list file> [--whatsnew <text>] [--license <file>]
#include "updatelist.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>
#include <QTime>

namespace
{

// Returns the exit code as well, so main can report an error and leave in one statement.
int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.value(1) == QLatin1String("keygen") && args.size() == 3) {
        const auto [publicKey, secretKey] = UpdateList::generateKeyPair();
        QFile f(args[2]);
        // Checked before open(), because WriteOnly would empty the file and an existing secret key
        // would be gone.
        if (f.exists())
            return fail(QStringLiteral("%1 already exists; not overwritten").arg(args[2]));
        if (!f.open(QIODevice::WriteOnly))
            return fail(f.errorString());
        // Access is narrowed to the owner while the file is still empty, before the key is
        // written.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(secretKey.toBase64() + '\n');
        // The public key is only printed, not stored in a file; its Base64 form is what
        // UpdateSettings::fromBuild() decodes.
        out << "Public key (give it to the build as -DRENDO_UPDATE_PUBLIC_KEY=...):\n" << publicKey.toBase64() << '\n';
        return 0;
    }
    // Six arguments counting the program's name: args[2] is the key file, args[3] the folder,
    // args[4] the version and args[5] the list file. Options start at args[6].
    if (args.value(1) == QLatin1String("list") && args.size() >= 6) {
        QFile keyFile(args[2]);
        if (!keyFile.open(QIODevice::ReadOnly))
            return fail(keyFile.errorString());
        const QByteArray secretKey = QByteArray::fromBase64(keyFile.readAll().trimmed());
        UpdateList list;
        list.version = args[4];
        list.date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        list.time = QTime::currentTime().toString(QStringLiteral("hh:mm"));
        // Options come as a name and a value, so i moves by two, and the test on i + 1 keeps the
        // value in range.
        for (int i = 6; i + 1 < args.size(); i += 2) {
            if (args[i] == QLatin1String("--whatsnew")) {
                list.whatsNew = args[i + 1];
            } else if (args[i] == QLatin1String("--license")) {
                QFile license(args[i + 1]);
                if (!license.open(QIODevice::ReadOnly))
                    return fail(license.errorString());
                list.license = QString::fromUtf8(license.readAll());
            }
        }
        const QDir folder(args[3]);
        QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList names;
        while (it.hasNext())
            names << folder.relativeFilePath(it.next());
        // QDirIterator promises no order; sorting lists the same folder in the same order on every
        // run.
        names.sort();
        for (const QString& name : names) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                return fail(f.errorString());
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // Reads the device to its end in pieces, so a large file is not held in memory whole.
            hash.addData(&f);
            list.files.append({name, f.size(), hash.result()});
        }
        const QByteArray signedList = UpdateList::sign(list.text(), secretKey);
        if (signedList.isEmpty())
            return fail(QStringLiteral("the secret key is not valid"));
        // Opened only after the files are hashed and the list is signed, so a failure before this
        // point leaves an earlier list as it was.
        QFile target(args[5]);
        if (!target.open(QIODevice::WriteOnly))
            return fail(target.errorString());
        target.write(signedList);
        out << "Wrote " << args[5] << " with " << list.files.size() << " files\n";
        return 0;
    }
    return fail(QStringLiteral("usage:\n  rendo-sign keygen <secret key file>\n"
                               "  rendo-sign list <secret key file> <folder> <version> <list file> "
                               "[--whatsnew <text>] [--license <file>]"));
}

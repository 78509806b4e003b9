/*
 * Reads, writes, signs and compares the update list. parse() checks the Ed25519 signature over the
 * raw bytes before it interprets any field, then fills a list of its own and hands it over only
 * when all checks have passed. text() and sign() are the publishing side: the text has to end in a
 * newline, because sign() appends the signature row straight after it and parse() looks for that
 * row at the start of a line. escape() and unescape() keep texts of several lines on one row.
 */
#include "updatelist.h"

#include <QRegularExpression>
#include <QStringList>
#include <set>
#include <sodium.h>

namespace
{

// A backslash makes the next character literal, except that "\n" becomes a line break; an unknown
// escape such as "\t" gives a plain "t". A lone backslash at the very end has nothing to escape
// and is kept.
QString unescape(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            ++i;
            out += s[i] == QLatin1Char('n') ? QLatin1Char('\n') : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

QString escape(QString s)
{
    // Backslashes go first: done after the line breaks, this would double the backslash of each
    // "\n" just written, and unescape() would return a backslash and an "n" instead of a line
    // break.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // A text with CR LF line ends therefore comes back with LF only.
    s.remove(QLatin1Char('\r'));
    return s;
}

// A list is data from the network: a name must be harmless on every platform the publisher serves, not only
// here. No absolute or parent paths, no control characters, no characters Windows reserves, no "~" (short
// names), no part ending in a dot or a space, no reserved device names.
bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\:*?\"<>|~").contains(c))
            return false;
    // Matches a whole path part with or without an extension: "NUL" and "con.txt" are refused,
    // "console" is not.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : name.split(QLatin1Char('/'))) {
        // An empty part means a doubled or trailing slash, as in "a//b" or "a/".
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String(".") ||
            part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')) || device.match(part).hasMatch())
            return false;
    }
    return true;
}

// Plain decimal digits only: no sign, no spaces.
bool plainSize(const QString& text, qint64& size)
{
    // Eighteen digits stay below 2^63 (about 9.2e18), so toLongLong() cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return false;
    size = text.toLongLong();
    return true;
}

} // namespace

QString UpdateList::parse(const QByteArray& bytes, const QByteArray& publicKey, UpdateList& out)
{
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        return QStringLiteral("Nie można uruchomić biblioteki kryptograficznej.");
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("Brak klucza do sprawdzenia podpisu listy aktualizacji.");
    const qsizetype at = bytes.lastIndexOf("\nsignature=");
    if (at < 0)
        return QStringLiteral("Lista aktualizacji nie jest podpisana.");
    // The newline found at "at" belongs to the signed bytes, since sign() covered it. The 11 below
    // is the length of "\nsignature=".
    const QByteArray signedPart = bytes.left(at + 1);
    // Strict: junk in the signature line is a bad signature, not something to skip.
    const auto decoded =
        QByteArray::fromBase64Encoding(bytes.mid(at + 11).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray signature = decoded ? *decoded : QByteArray();
    // The length test has to come before the verification, which reads crypto_sign_BYTES bytes
    // however short the array is.
    if (!decoded || signature.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(signedPart.constData()),
                                    static_cast<unsigned long long>(signedPart.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return QStringLiteral("Lista aktualizacji ma nieprawidłowy podpis i została odrzucona.");

    // From here on only the signed bytes are read. They end in a newline, so the last row is empty
    // and is skipped below.
    const QStringList lines = QString::fromUtf8(signedPart).split(QLatin1Char('\n'));
    if (lines.value(0).trimmed() != QLatin1String("WebUpdate 1"))
        return QStringLiteral("Nieznany format listy aktualizacji.");
    UpdateList list;
    qint64 total = 0;
    std::set<QString> seen; // names already listed, in folded case: a case-insensitive file system holds one
    constexpr qint64 maxTotal = qint64(1) << 50; // far above any update; keeps every sum of sizes in range
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString(lines[i]).remove(QLatin1Char('\r'));
        if (line.isEmpty())
            continue;
        // Only the first "=" splits the row, so a value may contain more of them. A row without
        // "=" gives -1 and one without a key gives 0; both are refused, while an unknown key is
        // passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return QStringLiteral("Lista aktualizacji ma błędny wiersz %1: %2").arg(QString::number(i + 1), line);
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("version"))
            list.version = value.trimmed();
        else if (key == QLatin1String("date"))
            list.date = value.trimmed();
        else if (key == QLatin1String("time"))
            list.time = value.trimmed();
        else if (key == QLatin1String("whatsnew"))
            list.whatsNew = unescape(value);
        else if (key == QLatin1String("license"))
            list.license = unescape(value);
        else if (key == QLatin1String("file")) {
            const QStringList parts = value.split(QLatin1Char(';'));
            File f{parts.value(0), 0, {}};
            // The count is tested first, because parts[1] and parts[2] exist only if it holds. A
            // name containing ";" yields more than three parts and is refused here too.
            if (parts.size() != 3 || !plainSize(parts[1], f.size) || !hex.match(parts[2]).hasMatch() ||
                !safeName(f.name))
                return QStringLiteral("Lista aktualizacji zawiera błędny wpis pliku: %1").arg(value);
            // "Readme.txt" and "README.TXT" fold to the same name, so the second one is refused.
            if (!seen.insert(f.name.toCaseFolded()).second)
                return QStringLiteral("Lista aktualizacji podaje plik %1 dwa razy.").arg(f.name);
            // Cannot overflow: total is at most 2^50 before the addition and a single size is
            // below 10^18.
            total += f.size;
            if (total > maxTotal)
                return QStringLiteral("Lista aktualizacji podaje pliki zbyt duże, by je pobrać.");
            f.sha256 = QByteArray::fromHex(parts[2].toLatin1());
            list.files.append(f);
        }
    }
    if (list.version.isEmpty())
        return QStringLiteral("Lista aktualizacji nie podaje wersji.");
    // Such a version could be neither compared nor recorded: the same update would be offered at every check.
    if (!isVersion(list.version))
        return QStringLiteral("Lista aktualizacji podaje błędny numer wersji „%1” (oczekiwano liczb rozdzielonych "
                              "kropkami, np. 2.1.0).")
            .arg(list.version);
    // The caller's list changes only here, so a refused list leaves its previous contents as they
    // were.
    out = list;
    return {};
}

// Only whatsNew and license are escaped; the other fields must not contain a line break, which
// would start a new row.
QByteArray UpdateList::text() const
{
    QByteArray t("WebUpdate 1\n");
    t += "version=" + version.toUtf8() + '\n';
    t += "date=" + date.toUtf8() + '\n';
    t += "time=" + time.toUtf8() + '\n';
    t += "whatsnew=" + escape(whatsNew).toUtf8() + '\n';
    if (!license.isEmpty())
        t += "license=" + escape(license).toUtf8() + '\n';
    for (const File& f : files)
        t += "file=" + f.name.toUtf8() + ';' + QByteArray::number(f.size) + ';' + f.sha256.toHex() + '\n';
    return t;
}

// Returns an empty array when sodium cannot start or the key has the wrong length, so callers have
// to test for that.
QByteArray UpdateList::sign(const QByteArray& text, const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.constData()),
                         static_cast<unsigned long long>(text.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return text + "signature=" + QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64() + '\n';
}

bool UpdateList::isNewer(const QString& a, const QString& b)
{
    const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        // A missing part reads as 0, so "2.1" and "2.1.0" are equal and neither is newer. Parts
        // compare as numbers: 10 beats 9, where a text comparison would put "10" first.
        const int p = x.value(i).toInt(), q = y.value(i).toInt();
        if (p != q)
            return p > q;
    }
    return false;
}

bool UpdateList::isVersion(const QString& text)
{
    // Parts of up to nine digits: each still fits the int that isNewer() reads it into.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    return dotted.match(text).hasMatch();
}

std::pair<QByteArray, QByteArray> UpdateList::generateKeyPair()
{
    // On failure both arrays of the pair are empty.
    if (sodium_init() < 0)
        return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    std::pair<QByteArray, QByteArray> keys{QByteArray(reinterpret_cast<const char*>(pk), sizeof pk),
                                           QByteArray(reinterpret_cast<const char*>(sk), sizeof sk)};
    // Wipes the copy on the stack; the secret key lives on in the returned array.
    sodium_memzero(sk, sizeof sk);
    return keys;
}

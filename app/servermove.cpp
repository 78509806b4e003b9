/*
 * Asks for a database server's password, on the terminal or in a window, and moves an
 * installation's registers from its files onto a server. Both prompts have one shape: they get the
 * server's name and whether the last password was refused, and return nothing when none was given.
 * The terminal one keeps the tty and its settings in two globals, so that a signal handler can put
 * the echo back. The move settles an interrupted restore first, then checks that the files are
 * there, and only then connects and copies, so a failed check stops it before the server is
 * touched.
 */
#include "servermove.h"

#include "backup.h"
#include "dberror.h"
#include "editionprofile.h"
#include "ffdb.h"
#include "registercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextStream>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// The terminal as it was before the password was asked for, put back also when a signal ends the process there.
int g_terminal = -1;
termios g_echoing;

// The default action is put back before the signal is raised again, so the process still ends by
// that same signal, now with the echo on.
void restoreTerminal(int signal)
{
    tcsetattr(g_terminal, TCSANOW, &g_echoing);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<QString> askOnTerminal(const QString& where, bool refused)
{
    // The terminal itself, not stdin and stdout, so the question works when those are redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    const QByteArray question =
        (refused ? QStringLiteral("Serwer baz danych %1 nie przyjął hasła. Podaj je ponownie: ").arg(where)
                 : QStringLiteral("Hasło do serwera baz danych %1: ").arg(where))
            .toUtf8();
    termios echoing{};
    const bool terminal = tcgetattr(tty, &echoing) == 0;
    using Handler = void (*)(int);
    Handler before[3] = {};
    const int ending[3] = {SIGINT, SIGTERM, SIGHUP};
    if (terminal) {
        // The handler reads both globals, so they are filled before it is installed.
        g_terminal = tty;
        g_echoing = echoing;
        for (int i = 0; i < 3; ++i)
            before[i] = std::signal(ending[i], restoreTerminal);
        termios quiet = echoing;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL; // the Enter still moves to the next line
        // TCSAFLUSH also drops what was typed before this point, so stray keys do not become the
        // start of the password.
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    // Asked once the echo is off: what is typed after the question is never shown, nor thrown away.
    const bool asked = ::write(tty, question.constData(), static_cast<size_t>(question.size())) >= 0;
    bool ended = false;
    QByteArray line;
    char c = 0;
    // At most 1023 bytes and the Enter: after 1024 bytes without one the loop stops with ended
    // still false, and the answer counts as no password.
    while (asked && line.size() < 1024) {
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n') {
            ended = n > 0;
            break;
        }
        line += c;
    }
    if (terminal) {
        // The settings go back before the handlers do, so a signal in between still leaves the
        // echo on. The flush throws away the rest of an overlong line, which the terminal's next
        // reader would otherwise get.
        tcsetattr(tty, TCSAFLUSH, &echoing);
        for (int i = 0; i < 3; ++i)
            std::signal(ending[i], before[i]);
        g_terminal = -1;
    }
    ::close(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    // Ctrl+D or an empty answer: no password.
    if (!ended || password.isEmpty())
        return std::nullopt;
    return password;
}

} // namespace

Connection::PasswordPrompt terminalPasswordPrompt()
{
    // Opened only to learn whether there is a terminal; askOnTerminal opens it anew for each
    // question.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return {};
    ::close(tty);
    return askOnTerminal;
}

Connection::PasswordPrompt windowPasswordPrompt()
{
    // The dialog is made at each question, so a QApplication has to exist when the prompt is
    // called, not when it is obtained.
    return [](const QString& where, bool refused) -> std::optional<QString> {
        QInputDialog dialog;
        dialog.setObjectName(QStringLiteral("hasloSerwera"));
        dialog.setWindowTitle(QStringLiteral("Hasło do serwera baz danych"));
        dialog.setLabelText(
            refused ? QStringLiteral("Serwer baz danych %1 nie przyjął hasła. Podaj je ponownie:").arg(where)
                    : QStringLiteral("Serwer baz danych %1 prosi o hasło:").arg(where));
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setOkButtonText(QStringLiteral("Ok"));
        dialog.setCancelButtonText(QStringLiteral("Anuluj"));
        if (auto* input = dialog.findChild<QLineEdit*>())
            input->setAccessibleName(QStringLiteral("Hasło"));
        // An empty answer counts as Cancel, as on the terminal.
        if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty())
            return std::nullopt;
        return dialog.textValue();
    };
}

// Returns 0 once the registers are moved, 1 when a check stops it beforehand, 2 when connecting or
// copying throws an Error.
int moveRegistersToServer(const QString& folder, const QString& edition)
{
    QTextStream out(stdout), err(stderr);
    const EditionProfile profile = editionProfile(edition);
    const QDir dir(folder);
    // The documents' database stays first: files[0] gives its name to the restore below and to the
    // closing message.
    std::vector<RegisterCopy::File> files{
        {dir.filePath(profile.reopenOnRolnik ? QStringLiteral("rolnik.db") : profile.documentDatabase),
         Connection::Schema::Documents},
        {dir.filePath(QStringLiteral("rendo.db")), Connection::Schema::Ids},
        {dir.filePath(QStringLiteral("auta.db")), Connection::Schema::Fleet}};
    // The documents' content goes along when the installation keeps documents.
    const bool documents = QFile::exists(dir.filePath(Tfdb::attachmentsFile()));
    if (Backup::restorePending(folder)) {
        // Half-restored files must not reach the server: the restore is finished or undone first, as a start would.
        QStringList names{QFileInfo(files[0].path).fileName(), QStringLiteral("rendo.db"),
                          QStringLiteral("deklaracje.db"), QStringLiteral("auta.db"), Tfdb::attachmentsFile()};
        // A tree file with an absolute path is no name within this folder, so it is left out.
        if (QFileInfo(profile.treeFile).isRelative())
            names << profile.treeFile;
        try {
            const Backup::Recovery recovery = Backup::recover(folder, names);
            out << recovery.message() << '\n';
            out.flush();
            if (recovery.outcome == Backup::Recovery::Outcome::Kept) {
                err << QStringLiteral("Rejestrów nie przeniesiono: nie wiadomo, czy pliki są w całości sprzed "
                                      "przywracania kopii, czy z kopii. Sprawdź dane w programie i uruchom "
                                      "polecenie ponownie.\n");
                return 1;
            }
        } catch (const Error& e) {
            err << QStringLiteral("Rejestrów nie przeniesiono: przywracanie kopii zapasowej zostało przerwane i nie "
                                  "można go dokończyć ani cofnąć. %1\n")
                       .arg(e.text());
            return 1;
        }
    }
    for (const RegisterCopy::File& file : files) {
        if (!QFile::exists(file.path)) {
            err << QStringLiteral("Brak pliku „%1”: nie ma czego przenieść.\n").arg(QDir::toNativeSeparators(file.path));
            return 1;
        }
    }
    // Added after the check above, so an installation without documents is not refused for lacking
    // their file.
    if (documents)
        files.push_back({dir.filePath(Tfdb::attachmentsFile()), Connection::Schema::Attachments});
    if (!QFile::exists(dir.filePath(Tfdb::serverSettingsFile()))) {
        err << QStringLiteral("Brak pliku ustawień „%1” ze wskazaniem serwera (DriverID=PG, Server=…, Database=…, "
                              "User_Name=…).\n")
                   .arg(QDir::toNativeSeparators(dir.filePath(Tfdb::serverSettingsFile())));
        return 1;
    }
    try {
        Tfdb fdb(folder);
        fdb.setUpServer();
        RegisterCopy::moveToServer(files, fdb.adSerwer);
        out << QStringLiteral("Rejestry przeniesiono na serwer. Od teraz program na każdym stanowisku z tym plikiem "
                              "ustawień pracuje na danych z serwera. Pliki %1, rendo.db i auta.db zostają w folderze "
                              "jako kopia rejestrów z chwili przeniesienia: program już ich nie czyta ani nie "
                              "zmienia (katalog dokumentów w %1 i deklaracje.db nadal są w użyciu).\n")
                   .arg(QFileInfo(files[0].path).fileName());
        return 0;
    } catch (const Error& e) {
        err << QStringLiteral("Rejestrów nie przeniesiono: %1\n").arg(e.text());
        return 2;
    }
}

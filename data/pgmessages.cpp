/*
 * Turns a PostgreSQL refusal into a Polish text for the desk's user. parse() takes libpq's verbose
 * message apart into the SQLSTATE and a bounded copy of the words; connectFailed() and
 * statementFailed() then choose a sentence by that code, and withDetails() puts the copied words
 * after it. The order of the branches matters: codes tested whole come before the two-character
 * class that would also match them. Names appear in two forms, quoted() in prose and sqlName() in
 * commands meant to be pasted into psql. Nothing here keeps state between calls or talks to the
 * server.
 */
#include "pgmessages.h"

#include "backend.h"
#include "serversettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace PgMessages
{

// Works line by line with one budget for the whole text, so blank lines vanish and the rest keep
// their breaks. Empty input, or input of blank lines only, gives an empty string, which
// withDetails() takes as no details.
QString shownDetails(const QString& text)
{
    // Counted in QString's UTF-16 units; it limits one line as well as the sum of the lines.
    constexpr qsizetype most = 300;
    QStringList lines;
    qsizetype size = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString shown = ServerSettings::shown(line.trimmed(), most);
        if (shown.isEmpty())
            continue;
        // With lines of 200 and 150 characters, size is 201 after the first, so the second is cut
        // to 98 characters plus the ellipsis: 200 + 1 + 99 = 300.
        if (size + shown.size() > most) {
            // A first line of exactly 300 leaves size at 301 and a remainder of -1. Without the
            // max, left() would get a negative count and return the whole line; with it, only the
            // ellipsis is added.
            lines << shown.left(std::max<qsizetype>(most - size, 1) - 1) + QChar(0x2026);
            break;
        }
        lines << shown;
        // The extra one is the line break that join() puts before the next line.
        size += shown.size() + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace
{

// For prose only: the Polish quotation marks mean nothing to SQL, so commands take sqlName()
// instead.
QString quoted(const QString& name)
{
    return QStringLiteral("„%1”").arg(name);
}

QString ownerOf(const Login& login)
{
    // The fallback is a description, not a name, so it stays without quotation marks.
    return login.owner.isEmpty() ? QStringLiteral("właściciel bazy") : quoted(login.owner);
}

// A field of a ~/.pgpass line: ":" and "\" escaped with "\".
QString passFileField(QString value)
{
    // Backslashes go first; the other way round, those added before colons would be doubled. The
    // name a:b\c becomes a\:b\\c.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return value;
}

// A guess from the wording, needed because a failure of the library's own carries no code. It sees
// the details as already shortened, so a word beyond the cut does not count.
bool aboutTls(const QString& details)
{
    // The stem "certif" and the caseless "SSL" also catch forms such as "certificate" and
    // "sslrootcert"; "TLS" has to be in capitals.
    return details.contains(QLatin1String("SSL"), Qt::CaseInsensitive) ||
           details.contains(QLatin1String("certif"), Qt::CaseInsensitive) || details.contains(QLatin1String("TLS"));
}

} // namespace

QString sqlName(const QString& name)
{
    return RegisterRoles::sqlName(name);
}

// Fills only the code and the details. The table and the operation keep their defaults, so a
// caller who wants statementFailed() to explain a refusal by the desk's role has to set them
// afterwards.
Failure parse(const QString& verboseMessage)
{
    // The server's lines read "SEVERITY:  CODE: text"; the severity is in the server's language, the code is not.
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    // Matches a whole line such as "LOCATION:  auth_failed, auth.c:326" by its shape, since its
    // first word is translated too. Without the multiline option ^ and $ would fit only the ends
    // of the message.
    static const QRegularExpression location(QStringLiteral("^[^\\n:]*:  [^\\n]*\\.c:\\d+\\s*$"),
                                             QRegularExpression::MultilineOption);
    Failure failure;
    // The first match counts: "FATAL:  28P01: password…" gives 28P01. Without a match the code
    // stays empty, which connectFailed() reads as a failure of the library itself.
    if (const QRegularExpressionMatch m = code.match(verboseMessage); m.hasMatch())
        failure.sqlstate = m.captured(1).toLatin1();
    QString text = verboseMessage;
    // Removed before shortening, so that the source location takes nothing from the 300
    // characters.
    text.remove(location);
    failure.details = shownDetails(text.trimmed());
    return failure;
}

QString withDetails(const QString& sentence, const QString& details)
{
    return details.isEmpty() ? sentence : sentence + QStringLiteral("\n\nSzczegóły: ") + details;
}

// Failures without a code are sorted out first, by the attempt and by the wording; once there is a
// code, it alone chooses the branch and the attempt no longer matters.
QString connectFailed(const Login& login, const Failure& failure, Attempt attempt, Password password)
{
    const QByteArray& code = failure.sqlstate;
    QString sentence;
    // A timeout comes before the TLS test, so a connection that ran out of time is reported as
    // such even when its details mention SSL.
    if (code.isEmpty() && attempt == Attempt::TimedOut) {
        // Values go in through one arg() call with several arguments here and below. It
        // substitutes in a single pass, so a "%1" inside a name stays as text; chained calls would
        // expand it.
        sentence = QStringLiteral("Nie można połączyć się z serwerem baz danych %1: nie odpowiedział w ciągu %2 "
                                  "sekund. Sprawdź, czy serwer jest uruchomiony, czy zapora sieciowa serwera "
                                  "przepuszcza połączenia na port %3, czy adres w pliku ustawień jest właściwy "
                                  "oraz połączenie sieciowe tego stanowiska.")
                       .arg(login.where, QString::number(connectSeconds), login.port);
    } else if (code.isEmpty() && aboutTls(failure.details)) {
        sentence = QStringLiteral("Nie można nawiązać bezpiecznego połączenia (SSL) z serwerem baz danych %1. "
                                  "Sprawdź, czy serwer ma włączone SSL, czy plik ~/.postgresql/root.crt (albo "
                                  "wskazany w sslrootcert) zawiera certyfikat, którym podpisano certyfikat "
                                  "serwera, i czy nazwa serwera w pliku ustawień (Server=) jest tą, na którą "
                                  "wystawiono certyfikat.")
                       .arg(login.where);
    } else if (code.isEmpty()) {
        // What remains without a code, for example a host name that does not resolve or a port
        // that refuses the connection.
        sentence = QStringLiteral("Nie można połączyć się z serwerem baz danych %1. Sprawdź, czy serwer jest "
                                  "uruchomiony i przyjmuje połączenia z sieci (listen_addresses, zapora sieciowa), "
                                  "czy nazwa lub adres serwera, port i pozostałe wartości w pliku ustawień są "
                                  "właściwe oraz połączenie sieciowe tego stanowiska.")
                       .arg(login.where);
    } else if (code == "28P01") {
        // Only a typed password leads to advice about the keyboard; FromFile and None both point
        // to the file.
        sentence = password == Password::Typed
                       ? QStringLiteral("Serwer baz danych %1 nie przyjął hasła użytkownika %2. Sprawdź hasło "
                                        "(wielkość liter, układ klawiatury) albo poproś administratora serwera o "
                                        "nowe.")
                             .arg(login.where, quoted(login.user))
                       : QStringLiteral("Serwer baz danych %1 nie przyjął hasła użytkownika %2 zapisanego w pliku "
                                        "~/.pgpass (albo w pliku usługi). Popraw hasło w tym pliku albo poproś "
                                        "administratora serwera o nowe.")
                             .arg(login.where, quoted(login.user));
    } else if (code == "28000") {
        sentence = QStringLiteral("Serwer baz danych %1 nie wpuścił użytkownika %2 do bazy %3. Sprawdź, czy taki "
                                  "użytkownik jest na serwerze i czy plik pg_hba.conf serwera ma dla tej bazy, tego "
                                  "użytkownika i adresu tego stanowiska wiersz „hostssl”: pasuje do niego tylko "
                                  "połączenie szyfrowane (w pliku ustawień SSLMode=verify-full).")
                       .arg(login.where, quoted(login.user), quoted(login.database));
    } else if (code == "3D000") {
        sentence = QStringLiteral("Na serwerze baz danych %1 nie ma bazy %2. Sprawdź nazwę bazy (Database=) w pliku "
                                  "ustawień albo utwórz bazę na serwerze (createdb).")
                       .arg(login.where, quoted(login.database));
    } else if (code == "42501") {
        // The user and the database appear twice, quoted in the sentence and as SQL names in the
        // GRANT line, so that the command can be run as it stands.
        sentence = QStringLiteral("Użytkownik %1 nie ma prawa łączenia się z bazą %2 na serwerze %3. Administrator "
                                  "nadaje je poleceniem:\nGRANT CONNECT ON DATABASE %4 TO %5;")
                       .arg(quoted(login.user), quoted(login.database), login.where, sqlName(login.database),
                            sqlName(login.user));
    } else if (code.startsWith("53")) {
        // Class 53 is matched by its first two characters, so 53300 (too many connections) and
        // 53200 (out of memory) share this sentence.
        sentence = QStringLiteral("Serwer baz danych %1 nie przyjmuje więcej połączeń: ma ich już tyle, ile pozwala "
                                  "jego ustawienie max_connections, albo brakuje mu pamięci. Zamknij program na "
                                  "stanowisku, które go nie używa, albo poproś administratora serwera o większe "
                                  "max_connections.")
                       .arg(login.where);
    } else if (code.startsWith("57")) {
        sentence = QStringLiteral("Serwer baz danych %1 właśnie się uruchamia lub zatrzymuje. Spróbuj ponownie za "
                                  "chwilę.")
                       .arg(login.where);
    } else {
        sentence = QStringLiteral("Serwer baz danych %1 odmówił połączenia. Sprawdź plik ustawień; przyczynę podają "
                                  "szczegóły, a więcej — dziennik serwera.")
                       .arg(login.where);
    }
    return withDetails(sentence, failure.details);
}

QString noPassword(const Login& login, const Failure& failure)
{
    // An empty host or port is written as the default libpq looks for in the file. With both
    // empty, database rej:a and user jan, the line is localhost:5432:rej\:a:jan:HASŁO, the last
    // field being a placeholder for the reader to replace.
    const QString line = QStringLiteral("%1:%2:%3:%4:HASŁO")
                             .arg(passFileField(login.host.isEmpty() ? QStringLiteral("localhost") : login.host),
                                  passFileField(login.port.isEmpty() ? QStringLiteral("5432") : login.port),
                                  passFileField(login.database), passFileField(login.user));
    // The chmod advice matters: on Unix libpq ignores a password file that others can read.
    return withDetails(QStringLiteral("Serwer baz danych %1 prosi o hasło użytkownika %2, a nie ma go w pliku "
                                      "~/.pgpass ani w pliku usługi. Dopisz do pliku ~/.pgpass wiersz\n%3\n(plik "
                                      "tylko dla siebie: chmod 600 ~/.pgpass) albo uruchom polecenie w terminalu, "
                                      "który zapyta o hasło.")
                           .arg(login.where, quoted(login.user), ServerSettings::shown(line, 200)),
                       failure.details);
}

QString passwordDeclined(const Login& login)
{
    return QStringLiteral("Nie połączono z serwerem baz danych %1: nie podano hasła.").arg(login.where);
}

// The order of the lines is part of the result: the REVOKEs must follow the GRANT on all tables,
// which would otherwise hand back the rights to historia, historia_zdarzenia and dostepy. SELECT
// on the two history tables stays.
QString grantLines(const Login& login)
{
    const QString user = sqlName(login.user);
    // Default privileges cover only objects later created by the named role, or by whoever runs
    // the command when none is named. The trailing space is needed because the template has
    // "%2IN": owner rendo gives "FOR ROLE rendo IN SCHEMA", no owner gives "IN SCHEMA".
    const QString forOwner =
        login.owner.isEmpty() ? QString() : QStringLiteral("FOR ROLE %1 ").arg(sqlName(login.owner));
    return QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;\n"
                          "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1;\n"
                          "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1;\n"
                          "ALTER DEFAULT PRIVILEGES %2IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON "
                          "TABLES TO %1;\n"
                          "ALTER DEFAULT PRIVILEGES %2IN SCHEMA public GRANT USAGE, SELECT ON SEQUENCES TO %1;\n"
                          "REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON historia, historia_zdarzenia FROM %1;\n"
                          "REVOKE ALL ON dostepy FROM %1;")
        .arg(user, forOwner);
}

// Code 42501 is narrowed down in four steps: the owner without rights in the schema, another user
// changing tables, a refusal the desk's role explains, then missing rights in general. These must
// stay ahead of the class 42 test, which would call them altered tables.
QString statementFailed(const Login& login, const Failure& failure, bool changesTables)
{
    const QByteArray& code = failure.sqlstate;
    QString sentence;
    // An empty owner means not known; without that test, an empty user name would equal it and be
    // told to be the owner.
    if (code == "42501" && changesTables && !login.owner.isEmpty() && login.owner == login.user) {
        sentence = QStringLiteral("Użytkownik %1 nie może tworzyć tabel w schemacie public bazy %2 na serwerze %3. "
                                  "Administrator nadaje mu to prawo poleceniem:\nGRANT USAGE, CREATE ON SCHEMA public "
                                  "TO %4;")
                       .arg(quoted(login.user), quoted(login.database), login.where, sqlName(login.user));
    } else if (code == "42501" && changesTables) {
        // Granting rights to this user would not help, since altering a table takes its owner, so
        // the text sends the reader to that login first. The grants come second because GRANT ON
        // ALL TABLES reaches only tables that already exist.
        sentence = QStringLiteral("Użytkownik %1 nie może tworzyć ani zmieniać tabel programu w bazie %2 na serwerze "
                                  "%3: robi to tylko ich właściciel, %4. Uruchom raz program (albo „Rendo2 "
                                  "--przenies-na-serwer”) jako %4, aby utworzył lub uzupełnił tabele. Prawa "
                                  "pozostałych użytkowników do tabel administrator nadaje potem (jako %4 albo "
                                  "superużytkownik, np. w sudo -u postgres psql %5) poleceniami:\n%6")
                       .arg(quoted(login.user), quoted(login.database), login.where, ownerOf(login),
                            sqlName(login.database), grantLines(login));
    } else if (const QString byRole = code == "42501" && !failure.table.isEmpty()
                                          ? RegisterRoles::refusal({login.user, login.database, login.where,
                                                                    login.owner, login.roles, login.memberOf, false},
                                                                   failure.table, failure.operation)
                                          : QString();
               !byRole.isEmpty()) {
        // A register of one desk's role: the role names what is missing.
        sentence = byRole;
    } else if (code == "42501") {
        // Reached when the failure names no table, or when RegisterRoles::refusal() returned an
        // empty string.
        sentence = QStringLiteral("Użytkownik %1 nie ma praw do rejestrów programu w bazie %2 na serwerze %3: brakuje "
                                  "mu prawa odczytu i zapisu tabel (SELECT, INSERT, UPDATE, DELETE) i użycia ich "
                                  "sekwencji (USAGE). Administrator nadaje je jako właściciel tabel (%4) albo "
                                  "superużytkownik, np. w sudo -u postgres psql %5, poleceniami:\n%6")
                       .arg(quoted(login.user), quoted(login.database), login.where, ownerOf(login),
                            sqlName(login.database), grantLines(login));
    } else if (code.startsWith("23")) {
        sentence = QStringLiteral("Serwer baz danych %1 nie przyjął zmiany: narusza ona warunek tabeli na serwerze "
                                  "(na przykład dodany tam przez administratora). Sprawdź wpisane dane.")
                       .arg(login.where);
    } else if (code.startsWith("22")) {
        sentence = QStringLiteral("Serwer baz danych %1 nie przyjął wartości: kolumna na serwerze ma inny typ lub "
                                  "długość niż wpisana wartość. Sprawdź wpisane dane.")
                       .arg(login.where);
    } else if (code == "25006") {
        sentence = QStringLiteral("Baza na serwerze %1 przyjmuje tylko odczyt (to serwer zapasowy?). Sprawdź adres "
                                  "serwera w pliku ustawień.")
                       .arg(login.where);
    } else if (code.startsWith("40")) {
        // Class 40 means the server rolled the transaction back, as with 40001 (serialization) or
        // 40P01 (deadlock), so repeating the work is the right advice.
        sentence = QStringLiteral("Zmiana zderzyła się na serwerze baz danych %1 z pracą innego stanowiska i nie "
                                  "została zapisana. Spróbuj ponownie.")
                       .arg(login.where);
    } else if (code.startsWith("53")) {
        // Unlike the same class in connectFailed(), this can also be a full disk (53100), hence
        // the wider wording.
        sentence = QStringLiteral("Serwerowi baz danych %1 brakuje zasobów (miejsca na dysku, pamięci lub połączeń). "
                                  "Administrator serwera sprawdza wolne miejsce i dziennik serwera.")
                       .arg(login.where);
    } else if (code.startsWith("57")) {
        sentence = QStringLiteral("Serwer baz danych %1 przerwał polecenie (zatrzymanie serwera albo przerwanie przez "
                                  "administratora). Spróbuj ponownie za chwilę.")
                       .arg(login.where);
    } else if (code.startsWith("42")) {
        // With 42501 already handled, class 42 here is typically a missing table (42P01) or column
        // (42703).
        sentence = QStringLiteral("Tabele programu na serwerze baz danych %1 nie mają postaci, jakiej oczekuje "
                                  "program (zmieniono je na serwerze?). Administrator serwera sprawdza tabele w bazie "
                                  "%2.")
                       .arg(login.where, quoted(login.database));
    } else {
        sentence = QStringLiteral("Serwer baz danych %1 odrzucił polecenie programu. Przyczynę podają szczegóły; gdy "
                                  "się powtarza, administrator serwera sprawdza jego dziennik.")
                       .arg(login.where);
    }
    return withDetails(sentence, failure.details);
}

} // namespace PgMessages

/*
 * Answers from constant tables which PostgreSQL group role gives a register's table, and composes
 * the Polish sentence a refused login reads. roleOf() and registerWords() share one lookup in
 * registers[]; refusal() takes role and words from them, compares the role with the login's record
 * and adds the GRANT lines to run. Nothing here asks the database: the roles and memberships must
 * be filled in beforehand, as Rights::ofServer() does. An empty refusal means that no desk's role
 * applies, not that the operation is allowed; Rights::refusal() then words a grant to the login
 * itself.
 */
#include "registerroles.h"

#include <QRegularExpression>
#include <QSet>

namespace RegisterRoles
{

namespace
{

// The words are in the genitive, which all four phrases of refusal() need: "nie może odczytać
// rejestru urlopów", "dodawać wpisów do rejestru urlopów". Table and role go into the GRANT lines
// unquoted, so they must stay plain lowercase names that are no keywords.
struct Register {
    const char* table;
    const char* role;
    const char* words;
};

// Every table of the registers on a server, with its desk.
const Register registers[] = {
    {"pracownicy", kadry, "rejestru pracowników"},
    {"spoznienia", kadry, "rejestru spóźnień"},
    {"urlopy", kadry, "rejestru urlopów"},
    {"akta", kadry, "akt osobowych"},
    {"zatrudnienie", kadry, "historii zatrudnienia w aktach osobowych"},
    // Health data: art. 22¹b k.p. allows it to people with a written authorisation only.
    {"zwolnienia", zdrowie, "rejestru zwolnień lekarskich (L4)"},
    {"kontrahenci", sekretariat, "rejestru kontrahentów"},
    {"auta", flota, "rejestru pojazdów"},
    {"oc", flota, "polis OC pojazdów"},
    {"ac", flota, "polis AC pojazdów"},
    {"nw", flota, "polis NW pojazdów"},
    {"wineta", flota, "winiet pojazdów"},
    {"koszty", flota, "kosztów floty"},
    {"serwisy", flota, "serwisów pojazdów"},
    {"ewidencje", flota, "ewidencji przebiegu pojazdów"},
    {"przejazdy", flota, "przejazdów w ewidencji przebiegu"},
    {"okresy", flota, "okresów rozliczeniowych ewidencji przebiegu"},
    {"kilometrowka", flota, "kilometrówki (przejazdów samochodami prywatnymi)"},
};

// The match is exact and case-sensitive. The pointer leads into a constant array, so callers may
// keep it; null means a table of no single desk.
const Register* find(const QString& table)
{
    for (const Register& r : registers)
        if (table == QLatin1String(r.table))
            return &r;
    return nullptr;
}

// For the prose of a sentence only: names in the SQL lines go through sqlName().
QString quoted(const QString& name)
{
    return QStringLiteral("„%1”").arg(name);
}

} // namespace

QStringList healthKinds()
{
    return {QLatin1String(fitForWork), QLatin1String(periodicExamination)};
}

// These tables are not in registers[], because one of them can serve several desks; roleOf() is
// empty for them. Rights::serverStatements() therefore asks here before it asks roleOf(), and
// grants a new table to each role returned.
QStringList rolesOfDocuments(const QString& table)
{
    if (table == QLatin1String("zalaczniki"))
        return {QLatin1String(kadry), QLatin1String(sekretariat)};
    if (table == QLatin1String("zalaczniki_pojazdow"))
        return {QLatin1String(flota)};
    return {};
}

QString sqlName(const QString& name)
{
    // Capitals are not plain: PostgreSQL folds an unquoted name to lowercase, so a login Jan
    // written bare would be looked up as jan.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    // PostgreSQL's words that cannot name a login or a database unquoted ("user" is a login a firm may well have).
    static const QSet<QString> keywords = [] {
        // The pieces join into one string before the split, so each but the last must end in a
        // space; without it "check" and "collate" would become one word and neither would be
        // found.
        const QStringList words =
            QStringLiteral(
                "all analyse analyze and any array as asc asymmetric authorization binary both case cast check "
                "collate collation column concurrently constraint create cross current_catalog current_date "
                "current_role current_schema current_time current_timestamp current_user default deferrable desc "
                "distinct do else end except false fetch for foreign freeze from full grant group having ilike in "
                "initially inner intersect into is isnull join lateral leading left like limit localtime "
                "localtimestamp natural not notnull null offset on only or order outer overlaps placing primary "
                "references returning right select session_user similar some symmetric table tablesample then to "
                "trailing true union unique user using variadic verbose when where window with")
                .split(QLatin1Char(' '));
        return QSet<QString>(words.begin(), words.end());
    }();
    if (plain.match(name).hasMatch() && !keywords.contains(name))
        return name;
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// everyRegister is not among them: Rights::ofServer() does not look for its membership, and the
// grants for newly made tables do not name it.
QStringList groupRoles()
{
    return {QLatin1String(kadry), QLatin1String(zdrowie), QLatin1String(flota), QLatin1String(sekretariat)};
}

QString roleOf(const QString& table)
{
    const Register* r = find(table);
    return r ? QLatin1String(r->role) : QString();
}

QString registerWords(const QString& table)
{
    const Register* r = find(table);
    return r ? QString::fromUtf8(r->words) : QStringLiteral("tabeli %1").arg(table);
}

// Keeps the order of `tables`. An empty role selects the tables that belong to no desk.
QStringList tablesOf(const QString& role, const QStringList& tables)
{
    QStringList of;
    for (const QString& t : tables)
        if (roleOf(t) == role)
            of << t;
    return of;
}

QString refusal(const Login& login, const QString& table, Operation operation)
{
    const QString role = roleOf(table);
    // A GRANT naming a role the server lacks would fail, so the caller has to word another remedy.
    if (role.isEmpty() || !login.roles.contains(role))
        return {};
    const QString words = registerWords(table);
    const QString what = operation == Operation::Read     ? QStringLiteral("odczytać %1").arg(words)
                         : operation == Operation::Add    ? QStringLiteral("dodawać wpisów do %1").arg(words)
                         : operation == Operation::Change ? QStringLiteral("zmieniać wpisów %1").arg(words)
                                                          : QStringLiteral("usuwać wpisów z %1").arg(words);
    const QString by = login.owner.isEmpty() ? QStringLiteral("jako właściciel tabel")
                                             : QStringLiteral("jako właściciel tabel (%1)").arg(quoted(login.owner));
    QString sentence;
    // A membership read at connect cannot show whether the role or its table right is gone, so the
    // lines restore both; repeating a GRANT that still holds does no harm. The sequence is granted
    // too, since an insert draws its key from it: for urlopy that is urlopy__klucz_seq.
    if (login.memberOf.contains(role) && !login.membershipNow) {
        // The login held the role when it connected: the role, or its right to the table, has been taken since.
        sentence = QStringLiteral("Użytkownik %1 nie może %2 (tabela %3) w bazie %4 na serwerze %5: daje to rola %6, "
                                  "którą miał przy połączeniu z serwerem, więc administrator odebrał mu ją albo roli "
                                  "to prawo. Przywraca je (%7 albo superużytkownik, np. w sudo -u postgres psql %8) "
                                  "poleceniami:\nGRANT %6 TO %9;\nGRANT SELECT, INSERT, UPDATE, DELETE ON %3 TO %6;\n"
                                  "GRANT USAGE, SELECT ON SEQUENCE %3__klucz_seq TO %6;")
                       .arg(quoted(login.user), what, table, quoted(login.database), login.where, role, by,
                            sqlName(login.database), sqlName(login.user));
    } else if (!login.memberOf.contains(role)) {
        // Membership alone is granted here. For urlopy and a login Jan the line reads GRANT
        // rendo_kadry TO "Jan"; all values are filled in by a single arg() call, so a % sign in a
        // name is not taken for a placeholder.
        sentence = QStringLiteral("Użytkownik %1 nie może %2 (tabela %3) w bazie %4 na serwerze %5: daje to rola %6, "
                                  "której nie ma. Administrator nadaje ją (%7 albo superużytkownik, np. w sudo -u "
                                  "postgres psql %8) poleceniem:\nGRANT %6 TO %9;")
                       .arg(quoted(login.user), what, table, quoted(login.database), login.where, role, by,
                            sqlName(login.database), sqlName(login.user));
    } else {
        // The role is there, its right to this table is not: the table came after the administrator's lines.
        sentence = QStringLiteral("Użytkownik %1 ma rolę %2, ale rola nie może %3 (tabela %4) w bazie %5 na serwerze "
                                  "%6. Administrator nadaje jej to prawo (%7 albo superużytkownik, np. w sudo -u "
                                  "postgres psql %8) poleceniami:\nGRANT SELECT, INSERT, UPDATE, DELETE ON %4 TO %2;\n"
                                  "GRANT USAGE, SELECT ON SEQUENCE %4__klucz_seq TO %2;")
                       .arg(quoted(login.user), role, what, table, quoted(login.database), login.where, by,
                            sqlName(login.database));
    }
    // Added whichever branch was taken, as each of them has the administrator widen access to
    // health data.
    if (role == QLatin1String(zdrowie))
        sentence += QStringLiteral("\nRola %1 obejmuje dane o zdrowiu: administrator nadaje ją tylko osobie, która ma "
                                   "pisemne upoważnienie pracodawcy do ich przetwarzania (art. 22¹b Kodeksu pracy).")
                        .arg(role);
    return sentence;
}

} // namespace RegisterRoles

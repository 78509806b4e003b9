#pragma once

#include <QString>
#include <QStringList>

// The group roles of a server's administrator, one a desk's work: which register each of the program's tables
// belongs to, and what a login is told when a register is not its own. The roles are the administrator's (the
// statements are in the README); the server decides with them, the program only names them.
//
//   rendo_kadry        employees, lateness, leave, personnel files with their employment history
//   rendo_zdrowie      on top of rendo_kadry (it is a member of it): sick leave (L4), data about health, which only
//                      a person with the employer's written authorisation may process (art. 22¹b k.p.)
//   rendo_flota        vehicles, their policies, costs, service, the mileage log, the private cars' trips
//   rendo_sekretariat  contractors
//   every role         the identifier counter, and the history read through row-level security
//   rendo_uzytkownicy  every register at once, as before the group roles
//
// The catalogues (documents, declaration forms) stay in each desk's own files: every desk reads them.
// Documents belong to the register of the record they are attached to, and one of a kind about health also to the
// sick leave's: a login sees a document (its row, its content, its history) only where it reads all of them.
namespace RegisterRoles
{

inline constexpr const char* kadry = "rendo_kadry";
inline constexpr const char* zdrowie = "rendo_zdrowie";
inline constexpr const char* flota = "rendo_flota";
inline constexpr const char* sekretariat = "rendo_sekretariat";
inline constexpr const char* everyRegister = "rendo_uzytkownicy";

// The roles of the desks, in the README's order.
QStringList groupRoles();

// The role that gives a table of the registers, and the register in words that follow "odczytać", "zmieniać
// wpisów" ("rejestru pracowników"); empty for a table of no single desk (the counter, the history, the access log).
QString roleOf(const QString& table);
QString registerWords(const QString& table);
// The tables of a role's registers, of those given.
QStringList tablesOf(const QString& role, const QStringList& tables);

// The kinds of documents that are data about health (art. 22¹b k.p.): a physician's certificates of a personnel file.
// A document kept with a sick leave is the sick leave's already.
inline constexpr const char* fitForWork = "Orzeczenie lekarskie o braku przeciwwskazań do pracy";
inline constexpr const char* periodicExamination = "Orzeczenie lekarskie z badań okresowych lub kontrolnych";
QStringList healthKinds();

// The roles whose registers keep their documents in this table of documents; empty for another table.
QStringList rolesOfDocuments(const QString& table);

enum class Operation { Read, Add, Change, Delete };

// Who is refused, as the server said at connect.
struct Login {
    QString user, database, where;
    QString owner;        // of the program's tables, who may grant; empty when not known
    QStringList roles;    // of groupRoles(), those the server has
    QStringList memberOf; // of those, the ones the login holds
    // Whether `memberOf` is what the server says now (asked for this sentence), or what it said at connect: the
    // administrator may have taken a role away since.
    bool membershipNow = true;
};

// The sentence a refused login reads: what it may not do to which register, which role gives it and the line the
// administrator runs; empty when the table belongs to no role or the server has no such role (the administrator
// gives every register at once then, as the lines of the whole registers say).
QString refusal(const Login& login, const QString& table, Operation operation);

// A name as SQL needs it written: bare when plain and no keyword, else quoted.
QString sqlName(const QString& name);

} // namespace RegisterRoles

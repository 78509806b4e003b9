#pragma once

#include "dberror.h"
#include "pgmessages.h"
#include "serverbackend.h"

#include <QObject>
#include <functional>

struct pg_conn;
struct pg_result;
class QSocketNotifier;

// The registers on a PostgreSQL server, shared by several desks. Each table carries a key column `_klucz` the
// program adds; a row's version is its transaction stamp (`xmin`), which every write changes, so a write that
// names a version another desk has since replaced matches no row and is refused. Every change is announced to
// the other desks on the channel `rendo_wiersze` with the table's name and the rows it changed (key and version),
// or with what to read instead when a statement changed more rows than an announcement holds.
class PgBackend final : public QObject, public ServerBackend
{
    Q_OBJECT
public:
    // Opens the connection; raises DbError with a Polish text saying what to check.
    // `askPassword` is asked when the server wants a password that neither ~/.pgpass nor the service file gives,
    // and again (`refused`) when the server refuses the one it was given.
    PgBackend(const QStringList& params, const PasswordPrompt& askPassword);
    ~PgBackend() override;

    void exec(const QString& sql) override;
    std::optional<QString> run(const char* sql) override;
    bool inTransaction() const override;
    std::unique_ptr<TableReader> readTable(const QString& table) override;
    std::unique_ptr<TableReader> readRow(const QString& table, int64_t key) override;
    std::unique_ptr<TableReader> readRows(const QString& table, const std::vector<int64_t>& keys) override;
    QString changeMark() override;
    std::optional<std::vector<int64_t>> changedSince(const QString& table, QString& mark) override;
    std::pair<int64_t, int64_t> sizeOf(const QString& table) override;
    bool hasRows(const QString& table) override;
    Written insertRow(const QString& table, const QStringList& columns, const std::vector<Value>& values) override;
    Written insertKeyed(const QString& table, int64_t key, const QStringList& columns,
                        const std::vector<Value>& values) override;
    void keysCopied(const QString& table) override;
    QList<QStringList> select(const QString& sql, const QStringList& params = {}) override;
    QList<QList<QByteArray>> selectBytes(const QString& sql, const std::vector<Bytes>& params) override;
    void beginAction(const QString& token, const QString& description, const QString& kind, int64_t undoes) override;
    int64_t endAction(const QString& token) override;
    void markRestoring() override;
    Written updateRow(const QString& table, int64_t key, int64_t version, const QStringList& columns,
                      const std::vector<Value>& values) override;
    bool deleteRow(const QString& table, int64_t key, int64_t version) override;
    void insertRows(const QString& table, const QStringList& columns, qsizetype rowCount,
                    const std::function<QStringView(qsizetype row, int column)>& value) override;
    std::optional<int64_t> takeNextId() override;
    QString uncertainCommit() const override { return m_uncertainCommit; }
    Stored commitStored(const QString& token, QString* why) override;

    // Creates what the program needs of a table that the server lacks (its key column, the announcement).
    void prepareTable(const QString& table, const QString& columns) override;
    // Whether every one of these tables has its key and its announcement already (and the counter its row).
    bool isPrepared(const QStringList& tables, bool withCounter) override;
    void listen(std::function<void(const TableChange& change)> changed) override;
    void listen();
    QString describe() const override;

    // The announcement's words: "<table> *" (read it whole), "<table> ~" (what changed since), or "<table> "
    // followed by "key:version" of each row written and "-key" of each deleted, separated by commas. Anything else
    // is taken as "~", which reads no more than needed and misses nothing.
    static TableChange parseAnnouncement(QByteArrayView payload);

private:
    struct Result;
    Result query(const QString& sql, const std::vector<QByteArray>& params = {}, int resultFormat = 0,
                 bool mayRetry = true, const std::vector<int>& formats = {});
    std::unique_ptr<TableReader> read(const QString& table, const QString& where, const std::vector<QByteArray>& params,
                                      bool ordered, bool whole = false);
    std::unique_ptr<TableReader> copyTable(const QString& table, bool mayRetry);
    void reconnectIfLost();
    // COMMIT; when its answer is lost, what the server did, asked on a new connection. A transaction the server
    // failed or lost with its connection is a failure, whatever a COMMIT would answer.
    std::optional<QString> commit();
    QString rolledBack() const;
    enum class Outcome { Committed, RolledBack, Unknown };
    Outcome outcomeOf(const QByteArray& xid, int pid);
    void readNotifications();
    void readNotificationsLater();
    QString serverText(const char* fallback) const;
    // What failed, in a sentence with what to check, the server's words apart; or that the connection is gone
    // and the changes wait. `changesTables`: the statement creates or alters tables.
    // `table`: the program's table the statement named, so that a refusal names the register and its role.
    DbError failure(const char* fallback, const pg_result* res = nullptr, bool changesTables = false,
                    const PgMessages::Failure& about = {}) const;

    pg_conn* m_conn = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    bool m_listening = false;
    std::function<void(const TableChange& change)> m_changed;
    bool m_readingLater = false;
    QString m_where;
    PgMessages::Login m_login; // for the sentences of what failed
    QByteArray m_lastState;    // the SQLSTATE of the last statement the server refused
    QString m_uncertainCommit; // "transaction:process" of the last COMMIT whose outcome is unknown
    struct LastRead {
        QString table;
        int64_t rows = 0, bytes = 0;
    };
    LastRead m_lastRead; // the size of the table read last, until asked for
};

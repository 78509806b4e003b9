#pragma once

#include "pgserver.h"

#include <QTest>
#include <memory>

// The two stores a register scenario runs on: files beside the installation ("file") and a PostgreSQL server
// named by the installation's setting file ("server"). A test class holds one, adds its rows as the global
// table and chooses the store in init():
//     void initTestCase_data() { RegisterBackends::table(); }
//     void init() { m_backends.choose(); }
// AppFixture then puts the registers of each case where the row says. One server per test program, started at
// its first server case, with a fresh database per case.
class RegisterBackends
{
public:
    RegisterBackends() { instance() = this; }
    ~RegisterBackends() { instance() = nullptr; }
    RegisterBackends(const RegisterBackends&) = delete;
    RegisterBackends& operator=(const RegisterBackends&) = delete;

    static void table()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }
    void choose()
    {
        QFETCH_GLOBAL(QString, backend);
        m_onServer = backend == QLatin1String("server");
    }
    void chooseServer(bool onServer) { m_onServer = onServer; }

    // Whether the case in progress puts its registers on the server.
    static bool caseOnServer() { return instance() && instance()->m_onServer; }
    static RegisterBackends* current() { return instance(); }

    // The test program's server, started on the first call; aborts the program with the reason when it cannot
    // start (the server cases fail; nothing is skipped).
    PgServer& server()
    {
        if (!m_server) {
            m_server = std::make_unique<PgServer>();
            QString error;
            if (!m_server->start(&error))
                qFatal("the PostgreSQL server of the tests did not start: %s", qPrintable(error));
        }
        return *m_server;
    }
    // The parameters of a new, empty database on it.
    QStringList freshDatabase()
    {
        const QString name = QStringLiteral("rejestry%1").arg(++m_serial);
        QString error;
        if (!server().createDatabase(name, &error))
            qFatal("createdb %s failed: %s", qPrintable(name), qPrintable(error));
        return server().params(name);
    }

private:
    static RegisterBackends*& instance()
    {
        static RegisterBackends* current = nullptr;
        return current;
    }

    std::unique_ptr<PgServer> m_server;
    int m_serial = 0;
    bool m_onServer = false;
};

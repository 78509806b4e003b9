#pragma once

#include "connection.h"

#include <QTemporaryDir>
#include <memory>

// A fresh file for each test function with a table t of three rows: one full, one with a Polish name and nulls, one
// with a zero salary. The dataset's tests and its views' tests start from it.
class DatasetFixture
{
protected:
    void openFile()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_connection = std::make_unique<Connection>(QStringLiteral("test"));
        m_connection->setParams(
            {QStringLiteral("DriverID=sqlite"), QStringLiteral("Database=") + m_dir->filePath("t.db")});
        m_connection->connect();
        m_connection->exec(QStringLiteral("CREATE TABLE t (id INTEGER UNIQUE, name TEXT, born DATE, salary REAL);"
                                          "INSERT INTO t VALUES (1, 'Anna', '1990-05-01', 1000.5), (2, 'Łucja', NULL, "
                                          "NULL), (3, 'Piotr', NULL, 0);"));
    }

    // The connection goes before the folder that holds its file.
    void closeFile()
    {
        m_connection.reset();
        m_dir.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_connection;
};

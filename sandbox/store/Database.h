#pragma once

#include "Outcome.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

/**
 * @brief The sandbox's SQLite file: opens it, lays out its tables, and runs statements with
 * bound parameters only.
 *
 * Several processes may open the same file (the running sandbox and its administration
 * commands); SQLite's locking and a busy wait keep them apart.
 */
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /** Opens (and if needed creates) the database file; on failure gives the reason. */
    Outcome<void> open(const QString &filePath);

    /** Runs one statement with its "?" placeholders bound in order; false on a database error. */
    bool run(const QString &sql, const QVariantList &values = {});
    /** Runs a query and gives it positioned before its first row, or none on a database error. */
    std::optional<QSqlQuery> select(const QString &sql, const QVariantList &values = {});
    /** The rows a statement changed, or -1 on a database error. */
    int change(const QString &sql, const QVariantList &values = {});

    bool begin();
    bool commit();
    void rollback();

private:
    std::optional<QSqlQuery> execute(const QString &sql, const QVariantList &values);
    bool createTables();

    QString m_connectionName;
};

/** @brief A transaction that rolls back unless it was committed. */
class Transaction
{
public:
    explicit Transaction(Database &database) : m_database(database), m_open(database.begin()) {}
    ~Transaction()
    {
        if (m_open)
            m_database.rollback();
    }
    bool ok() const { return m_open; }
    bool commit()
    {
        m_open = false;
        return m_database.commit();
    }

private:
    Database &m_database;
    bool m_open;
};

#include "Database.h"

#include "OwnerOnlyFile.h"
#include "LogCategories.h"

#include <QSqlError>
#include <QUuid>

namespace {
const char *const schema[] = {
    "PRAGMA foreign_keys = ON",
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  id TEXT PRIMARY KEY,"
    "  email TEXT NOT NULL UNIQUE,"
    "  name TEXT NOT NULL,"
    "  expiry_ms INTEGER NOT NULL,"
    "  created_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    "  uid TEXT PRIMARY KEY,"
    "  record_id TEXT NOT NULL UNIQUE,"
    "  device_uuid TEXT NOT NULL UNIQUE,"
    "  name TEXT,"
    "  account_id TEXT REFERENCES accounts(id) ON DELETE SET NULL,"
    "  bound_ms INTEGER,"
    "  first_seen_ms INTEGER NOT NULL)",
    // One subscription per device: its own time (trial or purchase) or time shared by its account.
    "CREATE TABLE IF NOT EXISTS subscriptions ("
    "  uid TEXT PRIMARY KEY REFERENCES devices(uid) ON DELETE CASCADE,"
    "  start_ms INTEGER NOT NULL,"
    "  expiry_ms INTEGER NOT NULL,"
    "  own INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sign_in_codes ("
    "  email TEXT PRIMARY KEY,"
    "  code TEXT NOT NULL,"
    "  expires_ms INTEGER NOT NULL,"
    "  failed_tries INTEGER NOT NULL DEFAULT 0)",
    // Every wrong code of the past hour, whichever code it was meant for, with the client
    // address it came from: new codes do not bring more guesses, and one client's guesses do
    // not lock the address out for the others. An older sandbox kept no client address.
    "DROP TABLE IF EXISTS sign_in_failures",
    "CREATE TABLE IF NOT EXISTS wrong_sign_in_codes ("
    "  email TEXT NOT NULL,"
    "  client TEXT NOT NULL,"
    "  at_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS wrong_sign_in_codes_by_email ON wrong_sign_in_codes (email, at_ms)",
    // Only a digest of each token is kept: a copy of the file signs nobody in.
    "CREATE TABLE IF NOT EXISTS sessions ("
    "  token_sha256 TEXT PRIMARY KEY,"
    "  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    "  uid TEXT NOT NULL,"
    "  created_ms INTEGER NOT NULL)",
};
} // namespace

Database::~Database()
{
    if (m_connectionName.isEmpty())
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

Outcome<void> Database::open(const QString &filePath)
{
    m_connectionName = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!db.isValid())
        return Outcome<void>::failure(QStringLiteral("the Qt SQLite driver is missing (install libqt6sql6-sqlite)"));
    // SQLite would make a missing file by the umask, and makes its journals like the database.
    QFile file(filePath);
    if (!openOwnerOnly(file, QIODevice::ReadWrite))
        return Outcome<void>::failure(file.errorString());
    file.close();
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return Outcome<void>::failure(db.lastError().text());
    if (!createTables())
        return Outcome<void>::failure(QStringLiteral("cannot lay out the tables: ") + db.lastError().text());
    return {};
}

bool Database::createTables()
{
    for (const char *statement : schema) {
        if (!run(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

std::optional<QSqlQuery> Database::execute(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(sql)) {
        qCWarning(lcSandbox).noquote() << "Database: cannot prepare a statement:" << query.lastError().text();
        return std::nullopt;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qCWarning(lcSandbox).noquote() << "Database: a statement failed:" << query.lastError().text();
        return std::nullopt;
    }
    return query;
}

bool Database::run(const QString &sql, const QVariantList &values)
{
    return execute(sql, values).has_value();
}

std::optional<QSqlQuery> Database::select(const QString &sql, const QVariantList &values)
{
    return execute(sql, values);
}

int Database::change(const QString &sql, const QVariantList &values)
{
    const auto query = execute(sql, values);
    return query ? query->numRowsAffected() : -1;
}

bool Database::begin()
{
    // IMMEDIATE takes the write lock at once, so a read-then-write cannot interleave with
    // another process's write.
    return run(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Database::commit()
{
    return run(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    run(QStringLiteral("ROLLBACK"));
}

/*
 * Watches a PostgreSQL register for changes made by other programs through a connection of its
 * own, subscribed to the channel that the installed triggers notify with the changed table's name.
 * watch() checks the URI, starts the timer and connects, and connectToServer() forwards each
 * driver notification as changed() with its payload. On every timer tick check() asks the
 * connection something; on failure it reports the loss once, guarded by lost_, and retries until a
 * new connection subscribes. stop() ends the timer and removes the connection.
 */
#include "core/filing/register_watcher.h"

#include "core/filing/db_location.h"
#include "core/filing/postgres_engine.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace zelvarin {

namespace {

constexpr int kCheckMilliseconds = 5000;

}  // namespace

QString RegisterChannel() {
    return QStringLiteral("zelvarin_register");
}

QStringList ChangeNotificationStatements() {
    // Statement-level: an import of a thousand rows is one notification, not a thousand.
    QStringList statements{QStringLiteral(
        "CREATE OR REPLACE FUNCTION zelvarin_notify_change() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM pg_notify('zelvarin_register', TG_TABLE_NAME); RETURN NULL; END $$")};
    // Each listed table gets its own statement-level trigger calling the one function; the first
    // name is double-quoted so it stays one identifier as written.
    for (const char* table : {"\"备案表\"", "incidents"})
        statements << QStringLiteral(
                          "CREATE OR REPLACE TRIGGER zelvarin_changed AFTER INSERT OR "
                          "UPDATE OR DELETE OR TRUNCATE ON %1 FOR EACH STATEMENT "
                          "EXECUTE FUNCTION zelvarin_notify_change()")
                          .arg(QString::fromUtf8(table));
    return statements;
}

RegisterWatcher::RegisterWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(kCheckMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &RegisterWatcher::check);
}

RegisterWatcher::~RegisterWatcher() {
    stop();
}

void RegisterWatcher::stop() {
    timer_.stop();
    if (connectionName_.isEmpty()) return;
    {
        // The handle lives in its own block so it is gone before removeDatabase, which Qt warns
        // about while a handle to the connection still exists.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.driver()) db.driver()->disconnect(this);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
}

bool RegisterWatcher::watch(const QString& location) {
    stop();
    if (!IsPostgresUri(location) || !ParsePostgresUri(location, nullptr)) return false;
    location_ = location;
    lost_ = false;
    // The timer runs even when the first connect fails, so check() retries it like any later loss,
    // and true is still returned because the URI itself is usable.
    timer_.start();
    if (!connectToServer()) {
        lost_ = true;
        emit connectionLost(QStringLiteral("无法连接数据库服务器 ") + DisplayLocation(location));
    }
    return true;
}

bool RegisterWatcher::connectToServer() {
    // An earlier connection is dropped first, and each attempt takes a fresh name from
    // NewConnectionName.
    if (!connectionName_.isEmpty()) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
        connectionName_.clear();
    }
    const QString name = NewConnectionName(QStringLiteral("zelvarin-watch"));
    if (!OpenPostgresConnection(*ParsePostgresUri(location_, nullptr), name)) return false;
    connectionName_ = name;
    QSqlDriver* driver = QSqlDatabase::database(name, false).driver();
    connect(driver, &QSqlDriver::notification, this,
            [this](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
                emit changed(payload.toString());
            });
    // Success means the subscription took, not merely that the connection opened.
    return driver->subscribeToNotification(RegisterChannel());
}

// A connection that went away is found by asking it something; it is then opened anew.
void RegisterWatcher::check() {
    bool alive = false;
    if (!connectionName_.isEmpty()) {
        QSqlQuery q(QSqlDatabase::database(connectionName_, false));
        alive = q.exec(QStringLiteral("SELECT 1"));
    }
    if (alive) return;
    // Repeated failed ticks keep retrying, but the message goes out only once per outage.
    if (!lost_) {
        lost_ = true;
        emit connectionLost(QStringLiteral("与数据库服务器 ") + DisplayLocation(location_) +
                            QStringLiteral(" 的连接已断开，正在重试……"));
    }
    if (connectToServer()) {
        lost_ = false;
        emit reconnected();
    }
}

}  // namespace zelvarin

#pragma once

#include <QString>

#include <optional>

namespace zelvarin {

// Where a database named on the command line or in the connection dialog lives: a libpq
// connection URI (postgresql://[user@]host[:port]/dbname[?sslmode=...]) names a PostgreSQL
// server, anything else the path of an SQLite file.
bool IsPostgresUri(const QString& location);

// How messages name a database: a path as it is, a URI without its user part and parameters,
// so that a password typed into one never reaches a screen or a log.
QString DisplayLocation(const QString& location);

// A PostgreSQL server and database as the connection URI names them. The password never
// travels here: libpq finds it itself (~/.pgpass, PGPASSFILE) or a client certificate stands
// in for it.
struct PostgresTarget {
    QString host;  // a name, an address, or a folder holding the server's socket
    int port = 5432;
    QString database;
    QString user;     // empty: libpq's default (the login name, or PGUSER)
    QString sslmode;  // as it goes to libpq; empty: libpq's own default
    QString sslrootcert, sslcert, sslkey;
    QString applicationName;
    // Said to the user before connecting: a server beyond this machine reached with a mode
    // that does not check whose certificate it is.
    QString warning;

    // The URI again, without anything secret: how messages name the database.
    QString displayName() const;
    // Options for QPSQL's setConnectOptions.
    QString connectOptions() const;
    bool isLoopback() const;
};

// Reads a connection URI; std::nullopt with the reason in *error when it is malformed, carries
// a password, or names an option this program does not pass on.
// Read by libpq's own parser: hostaddr=, service= and several hosts are refused, since each
// could send the connection elsewhere than the host the URI shows.
std::optional<PostgresTarget> ParsePostgresUri(const QString& uri, QString* error);

// Removes the PG* variables through which libpq would fill in a host, address, port, TLS mode or
// service that a URI left out. Called once at start, before any thread could read them.
void ClearLibpqEnvironment();

}  // namespace zelvarin

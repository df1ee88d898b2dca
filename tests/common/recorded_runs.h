#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace zelvarin::testing {

// Columns of the scan runs recorded in an SQLite register, oldest first, each run's joined by
// blanks.
inline QStringList RecordedRunColumns(const QString& dbPath, const QString& columns) {
    QStringList runs;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(
                QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM scan_runs ORDER BY id"),
                db);
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
                runs << values.join(u' ');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return runs;
}

// Each as "range method answered".
inline QStringList RecordedRuns(const QString& dbPath) {
    return RecordedRunColumns(dbPath, QStringLiteral("range_key, method, answered"));
}

}  // namespace zelvarin::testing

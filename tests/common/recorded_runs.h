#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace zelvarin::testing {

// The scan runs recorded in an SQLite register, oldest first, each as "range method answered".
inline QStringList RecordedRuns(const QString& dbPath) {
    QStringList runs;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT range_key, method, answered FROM scan_runs "
                                       "ORDER BY id"),
                        db);
            while (q.next())
                runs << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' +
                            q.value(2).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return runs;
}

}  // namespace zelvarin::testing

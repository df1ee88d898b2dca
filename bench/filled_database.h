#pragma once

// The filing database the benchmarks measure against: records with every column filled.

#include "core/filing/filing_schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <cstdlib>

namespace zelvarin::bench {

// The IP address of the i-th record: 10.x.y.z, distinct for every i below 2^24.
inline QString RecordIp(int i) {
    return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
}

// Adds `count` records to the filing database `path` in one transaction, making the file
// and its table first when they are missing. Record i has RecordIp(i), a MAC of its own and
// a text in every other column. Any failure ends the benchmark.
inline void FillFilingDatabase(const QString& path, int count) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        if (!db.open()) std::abort();
        if (!db.tables().contains(FilingTableName()) && !CreateFilingSchema(db)) std::abort();
        db.transaction();
        QSqlQuery q(db);
        const QStringList marks(kFilingColumnCount - 1, QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO 备案表 (%1) VALUES (%2)")
                      .arg(FilingColumns().mid(1).join(u','), marks.join(u',')));
        for (int i = 0; i < count; ++i) {
            q.addBindValue(RecordIp(i));
            q.addBindValue(QStringLiteral("00-16-3E-%1-%2-%3")
                               .arg(i / 65536, 2, 16, QLatin1Char('0'))
                               .arg(i / 256 % 256, 2, 16, QLatin1Char('0'))
                               .arg(i % 256, 2, 16, QLatin1Char('0'))
                               .toUpper());
            for (int c = 3; c < kFilingColumnCount; ++c)
                q.addBindValue(QStringLiteral("第%1列 值%2").arg(c).arg(i));
            if (!q.exec()) std::abort();
        }
        if (!db.commit()) std::abort();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

}  // namespace zelvarin::bench

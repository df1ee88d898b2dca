#pragma once

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelvarin::testing {

// Points the database module at a fresh temporary folder for one test, and back afterwards.
class FilingDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SetDatabaseFolder(dir_.path());
    }
    void TearDown() override {
        CloseDB();
        SetDatabaseFolder(QString());
    }

    QString dbPath() const { return dir_.filePath(QStringLiteral("ipmac.mdb")); }

    using Fields = QList<QPair<QString, QString>>;
    // Adds one record, setting only the named fields; returns its ID ("" on failure).
    QString addRecord(const Fields& fields) {
        if (!OpenDB()) return QString();
        QString id;
        if (OpenShared(AllRecords())) {
            SharedRecordset().AddNew();
            bool ok = true;
            for (const auto& [name, value] : fields)
                ok = ok && SharedRecordset().SetValue(name, value).ok();
            if (ok && SharedRecordset().Update())
                id = SharedRecordset().Value(QStringLiteral("ID"));
        }
        CloseDB();
        return id;
    }
    QString addRecord(const QString& ip, const QString& mac) {
        return addRecord({{QStringLiteral("IP地址"), ip}, {QStringLiteral("MAC地址"), mac}});
    }

    // Number of records in the table, read through the module.
    int recordCount() {
        if (!OpenDB()) return -1;
        const int n = OpenShared(AllRecords()) ? SharedRecordset().RecordCount() : -1;
        CloseDB();
        return n;
    }

    // Runs statements on the database file through a connection of the test's own.
    void exec(const QStringList& statements) {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(dbPath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& sql : statements)
                EXPECT_TRUE(q.exec(sql))
                    << sql.toStdString() << ": " << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    // A filing table made by another tool: the seventeen columns with `idType` for the ID
    // (not necessarily SQLite's row number), plain text columns, and records (ID, IP, MAC)
    // stored in this order.
    struct RawRecord {
        int id;
        const char* ip;
        const char* mac;
    };
    void makeForeignTable(const QString& idType, const QList<RawRecord>& records) {
        QStringList columns{QStringLiteral("ID ") + idType};
        for (int i = 1; i < kFilingColumnCount; ++i)
            columns << FilingColumns()[i] + QStringLiteral(" VARCHAR(255)");
        QStringList statements{QStringLiteral("CREATE TABLE 备案表 (") +
                               columns.join(QStringLiteral(", ")) + QLatin1Char(')')};
        for (const RawRecord& r : records)
            statements << QStringLiteral(
                              "INSERT INTO 备案表 (ID, IP地址, MAC地址) VALUES (%1, '%2', '%3')")
                              .arg(r.id)
                              .arg(QString::fromUtf8(r.ip), QString::fromUtf8(r.mac));
        exec(statements);
    }

    QTemporaryDir dir_;
};

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace zelvarin::testing

#pragma once

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include <QFile>
#include <QList>
#include <QPair>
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

    QTemporaryDir dir_;
};

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace zelvarin::testing

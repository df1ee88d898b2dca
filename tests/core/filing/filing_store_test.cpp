#include "core/filing/filing_store.h"

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace zelvarin;
using zelvarin::testing::FilingDbTest;

namespace {

FilingRecord Record(const QString& ip, const QString& mac, const QString& remark = QString()) {
    FilingRecord r;
    for (int i = 1; i < kFilingColumnCount; ++i) r.values[i] = QStringLiteral("c%1").arg(i);
    r.values[1] = ip;
    r.values[2] = mac;
    r.values[16] = remark;
    return r;
}

QStringList Ids(const QVector<FilingRecord>& records) {
    QStringList ids;
    for (const FilingRecord& r : records) ids << r.id();
    return ids;
}

class FilingStoreTest : public FilingDbTest {
  protected:
    SqliteFilingEngine engine;
    FilingStore store{engine};
};

}  // namespace

// Every column goes to its own place and back, the ID the table gave is handed back, and
// records come in ascending ID order whatever order the rows were stored in.
TEST_F(FilingStoreTest, AddUpdateAndReadBackInIdOrder) {
    makeForeignTable(QStringLiteral("INTEGER"),
                     {{7, "10.0.0.7", "00-00-00-00-00-07"}, {3, "10.0.0.3", "00-00-00-00-00-03"}});
    FilingRecord added = Record("10.0.0.9", "00-00-00-00-00-09", "它's '); DROP TABLE 备案表;--");
    ASSERT_TRUE(store.add(added));
    EXPECT_EQ(added.id(), "8");  // one more than the highest: this table numbers nothing itself

    QVector<FilingRecord> all;
    ASSERT_TRUE(store.records(all));
    EXPECT_EQ(Ids(all), QStringList({"3", "7", "8"}));
    EXPECT_EQ(all[2].values, added.values);
    EXPECT_EQ(all[0].values[5], "");  // null reads as empty text

    FilingRecord changed = all[1];
    changed.values[4] = "新部门";
    changed.values[1] = "10.0.0.70";
    ASSERT_TRUE(store.update(changed));
    FilingRecord reread;
    ASSERT_TRUE(store.record("7", reread));
    EXPECT_EQ(reread.values, changed.values);
    FilingRecord other;
    ASSERT_TRUE(store.record("3", other));
    EXPECT_EQ(other.values, all[0].values);
}

// A store over another engine: an existing file read by a shell command, never created,
// never written, its values as stored for the export.
TEST_F(FilingStoreTest, StoreOverAFileReader) {
    const QString missing = dbPath() + QStringLiteral(".none");
    SqliteFileReader none(missing);
    QVector<FilingRecord> records;
    EXPECT_EQ(FilingStore(none).records(records).number(), kDbErrNoDatabaseFile);
    EXPECT_FALSE(QFileInfo::exists(missing));

    FilingRecord filed = Record("10.0.0.1", "00-00-00-00-00-01");
    ASSERT_TRUE(store.add(filed));
    addRecord({{QStringLiteral("IP地址"), QStringLiteral("10.0.0.2")}});
    SqliteFileReader reader(dbPath());
    FilingStore readOnly(reader);
    ASSERT_TRUE(readOnly.records(records));
    EXPECT_EQ(records.size(), 2);
    EXPECT_EQ(readOnly.checkWritable().number(), kDbErrReadOnly);
    EXPECT_EQ(readOnly.add(filed).number(), kDbErrReadOnly);
    EXPECT_EQ(readOnly.remove({filed.id()}).number(), kDbErrReadOnly);

    QVector<QVariantList> stored;
    ASSERT_TRUE(readOnly.storedRows(stored));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0].typeId(), QMetaType::LongLong);
    EXPECT_TRUE(stored[1][3].isNull());
    EXPECT_EQ(stored[1][1].toString(), "10.0.0.2");
}

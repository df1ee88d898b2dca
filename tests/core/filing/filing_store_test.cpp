#include "core/filing/filing_store.h"
#include "core/filing/db_location.h"
#include "core/monitor/comparison.h"

#include "common/engine_fixture.h"
#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFileInfo>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zelvarin;
using zelvarin::testing::EngineTest;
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

// SQLite files, including tables that other tools made.
class FilingStoreTest : public FilingDbTest {
  protected:
    SqliteFilingEngine engine;
    FilingStore store{engine};
};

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

using FilingEngines = EngineTest;

// Every column to its place and back, IDs as the table gave them, in ID order.
TEST_P(FilingEngines, AddUpdateAndReadBack) {
    FilingRecord a = Record("10.0.0.9", "00-00-00-00-00-09", "它's '); DROP TABLE 备案表;--");
    FilingRecord b = Record("10.0.0.3", "00-00-00-00-00-03");
    ASSERT_TRUE(store().add(a));
    ASSERT_TRUE(store().add(b));
    EXPECT_LT(a.id().toLongLong(), b.id().toLongLong());
    QVector<FilingRecord> all;
    ASSERT_TRUE(store().records(all));
    EXPECT_EQ(Ids(all), QStringList({a.id(), b.id()}));
    EXPECT_EQ(all[0].values, a.values);
    QVector<FilingRecord> addresses;
    ASSERT_TRUE(store().addresses(addresses));
    ASSERT_EQ(Ids(addresses), Ids(all));
    EXPECT_EQ(addresses[1].ip(), b.ip());
    EXPECT_EQ(addresses[1].mac(), b.mac());
    EXPECT_EQ(addresses[1].values[3], QString());

    FilingRecord changed = all[1];
    changed.values[4] = QStringLiteral("新部门");
    ASSERT_TRUE(store().update(changed));
    FilingRecord reread;
    ASSERT_TRUE(store().record(b.id(), reread));
    EXPECT_EQ(reread.values, changed.values);
    QVector<QVariantList> stored;
    ASSERT_TRUE(store().storedRows(stored));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0].toLongLong(), a.id().toLongLong());
}

TEST_P(FilingEngines, LookupsIgnoreCaseAndMatchValuesAsText) {
    FilingRecord a = Record("10.0.0.1", "00-0A-E4-20-53-57");
    FilingRecord b = Record("10.0.0.2", "00-0a-e4-20-53-58");
    FilingRecord quoted = Record("1' OR '1'='1", "AA-BB-CC-DD-EE-FF");
    for (FilingRecord* r : {&a, &b, &quoted}) ASSERT_TRUE(store().add(*r));
    QVector<FilingRecord> found;
    ASSERT_TRUE(store().recordsByMac("00-0A-E4-20-53-58", found));
    EXPECT_EQ(Ids(found), QStringList({b.id()}));
    ASSERT_TRUE(store().recordsByIp("1' OR '1'='1", found));
    EXPECT_EQ(Ids(found), QStringList({quoted.id()}));
    ASSERT_TRUE(store().recordsByIp("10.0.0.3", found));
    EXPECT_TRUE(found.isEmpty());
}

// The rows read for a comparison are narrowed on the database to those the scanned addresses
// can match, and the comparison over them finds exactly what it finds over the whole table:
// ASCII case ignored through the indexes, text that folds only by the comparison's own rules
// (the "ﬀ" ligature upper-cases to "FF"), a null MAC matching an empty one, duplicates in ID
// order. Rows no scanned address can match stay on the database.
TEST_P(FilingEngines, AddressesForAComparisonFindWhatTheWholeTableFinds) {
    const QVector<AddressPair> filed = {
        {"10.0.0.5", "00-00-00-00-00-99"},     {"10.0.0.1", "00-0a-e4-20-53-57"},
        {"HOST-A", "00-00-00-00-00-0A"},       {"10.0.0.5", "00-00-00-00-00-05"},
        {"10.0.0.8", "00-16-3e-\uFB00-00-01"}, {"10.0.0.7", ""},
        {"10.9.9.9", "00-00-00-00-09-09"},     {"10.9.9.8", "00-00-00-00-09-08"},
    };
    QStringList ids;
    for (const AddressPair& f : filed) {
        FilingRecord r = Record(f.ip, f.mac);
        ASSERT_TRUE(store().add(r));
        ids << r.id();
    }
    const QVector<AddressPair> scan = {
        {"10.0.0.1", "00-0A-E4-20-53-57"}, {"host-a", "00-00-00-00-00-0a"},
        {"10.0.0.9", "00-16-3E-FF-00-01"}, {"10.0.0.7", ""},
        {"10.0.0.5", "00-00-00-00-00-05"}, {"10.0.0.6", "00-00-00-00-00-06"}};
    QStringList ips, macs;
    for (const AddressPair& p : scan) ips << p.ip, macs << p.mac;
    QVector<FilingRecord> all, matching;
    ASSERT_TRUE(store().addresses(all));
    ASSERT_TRUE(store().addressesMatching(ips, macs, matching));
    EXPECT_EQ(Ids(matching), ids.mid(0, 6));
    const FullComparison whole =
        CompareAll(scan, FilingLookup(AddressPairsOf(all)), CompareChecks{});
    const FullComparison narrowed =
        CompareAll(scan, FilingLookup(AddressPairsOf(matching)), CompareChecks{});
    EXPECT_EQ(narrowed.findings, whole.findings);
    // The ligature row and the empty MAC were read, and told apart as the whole table does.
    EXPECT_TRUE(narrowed.findings.contains(
        FindingMacFiledWithOther("00-16-3E-FF-00-01", "10.0.0.9", "10.0.0.8")));
    EXPECT_FALSE(narrowed.findings.contains(FindingMacNotFiled("", "10.0.0.7")));
}

// A record gone since the caller saw it: reading, changing and deleting it are errors, and a
// deletion run stops there, keeping what it deleted before and leaving the rest.
TEST_P(FilingEngines, RecordsThatAreGone) {
    QStringList ids;
    for (int i = 1; i <= 4; ++i) {
        FilingRecord r = Record(QStringLiteral("10.0.0.%1").arg(i), "00-00-00-00-00-01");
        ASSERT_TRUE(store().add(r));
        ids << r.id();
    }
    FilingRecord gone;
    const DbResult read = store().record("99", gone);
    EXPECT_EQ(read.number(), kDbErrNoCurrentRecord);
    EXPECT_EQ(read.description(), "备案表中已没有ID为99的记录");
    FilingRecord ghost = Record("10.0.0.99", "00-00-00-00-00-99");
    ghost.values[0] = "99";
    EXPECT_EQ(store().update(ghost).number(), kDbErrNoCurrentRecord);

    EXPECT_EQ(store().remove({ids[0], "99", ids[2]}).number(), kDbErrNoCurrentRecord);
    QVector<FilingRecord> left;
    ASSERT_TRUE(store().records(left));
    EXPECT_EQ(Ids(left), QStringList({ids[1], ids[2], ids[3]}));
    EXPECT_TRUE(store().remove({ids[1], ids[3]}));
    ASSERT_TRUE(store().records(left));
    EXPECT_EQ(Ids(left), QStringList({ids[2]}));
}

// Two people open the same record; the second to save is told what the first changed, and
// nothing of the first's change is lost. A record deleted meanwhile is not brought back.
TEST_P(FilingEngines, AConcurrentEditIsRefusedNamingWhatChanged) {
    FilingRecord filed = Record("10.0.0.5", "00-00-00-00-00-05");
    ASSERT_TRUE(store().add(filed));
    FilingRecord mine;
    ASSERT_TRUE(store().record(filed.id(), mine));
    FilingRecord theirs = mine;
    theirs.values[4] = QStringLiteral("财务部");
    theirs.values[16] = QStringLiteral("他人改过");
    ASSERT_TRUE(store().update(mine, theirs));

    FilingRecord myChange = mine;
    myChange.values[5] = QStringLiteral("张三");
    const DbResult refused = store().update(mine, myChange);
    EXPECT_EQ(refused.number(), kDbErrChangedElsewhere);
    EXPECT_EQ(refused.description(),
              QStringLiteral("ID为%1的记录在打开后已被他人修改（使用部门、备注），本次修改未保存。"
                             "请重新打开该记录后再修改。")
                  .arg(filed.id()));
    FilingRecord now;
    ASSERT_TRUE(store().record(filed.id(), now));
    EXPECT_EQ(now.values, theirs.values);

    ASSERT_TRUE(store().remove({filed.id()}));
    const DbResult gone = store().update(now, myChange);
    EXPECT_EQ(gone.number(), kDbErrNoCurrentRecord);
    QVector<FilingRecord> left;
    ASSERT_TRUE(store().records(left));
    EXPECT_TRUE(left.isEmpty());
}

ZELVARIN_ON_BOTH_ENGINES(FilingEngines);

// Connection URIs: what reaches libpq, and what is refused before anything is sent.
TEST(PostgresUri, ParsedOrRefused) {
    struct Case {
        const char* what;
        const char* uri;
        const char* host;  // nullptr: refused
        int port;
        const char* database;
        const char* user;
        const char* sslmode;
        bool warns;
    };
    const Case cases[] = {
        {"loopback: libpq's default mode", "postgresql://zelvarin@127.0.0.1:5433/reg", "127.0.0.1",
         5433, "reg", "zelvarin", "", false},
        {"localhost, default port", "postgresql://localhost/reg", "localhost", 5432, "reg", "", "",
         false},
        {"socket folder", "postgresql:///reg?host=/run/postgresql", "/run/postgresql", 5432, "reg",
         "", "", false},
        {"remote: verify-full by default", "postgresql://admin@db.example.org/reg",
         "db.example.org", 5432, "reg", "admin", "verify-full", false},
        {"remote, weaker mode named: used, with a warning",
         "postgresql://db.example.org/reg?sslmode=require", "db.example.org", 5432, "reg", "",
         "require", true},
        {"no host: this machine's socket, whatever PGHOST says", "postgresql://zelvarin@:5433/reg",
         "", 5433, "reg", "zelvarin", "", false},
        {"remote, no TLS named: used, with a warning",
         "postgresql://db.example.org/reg?sslmode=disable", "db.example.org", 5432, "reg", "",
         "disable", true},
        {"an address beside the host", "postgresql://db.example.org/reg?hostaddr=10.0.0.9", nullptr,
         0, nullptr, nullptr, nullptr, false},
        {"a service file's entry", "postgresql:///reg?service=lan", nullptr, 0, nullptr, nullptr,
         nullptr, false},
        {"several hosts", "postgresql://a.example.org,b.example.org/reg", nullptr, 0, nullptr,
         nullptr, nullptr, false},
        {"several hosts as a parameter", "postgresql:///reg?host=/run/postgresql,h", nullptr, 0,
         nullptr, nullptr, nullptr, false},
        {"not a URI libpq can read", "postgresql://h/reg?sslmode", nullptr, 0, nullptr, nullptr,
         nullptr, false},
        {"password in the user part", "postgresql://admin:s3cret@db.example.org/reg", nullptr, 0,
         nullptr, nullptr, nullptr, false},
        {"password as a parameter", "postgresql://db.example.org/reg?password=s3cret", nullptr, 0,
         nullptr, nullptr, nullptr, false},
        {"an option that could add others", "postgresql://h/reg?sslmode=disable;host=x", nullptr, 0,
         nullptr, nullptr, nullptr, false},
        {"an unknown parameter", "postgresql://h/reg?options=-c%20x", nullptr, 0, nullptr, nullptr,
         nullptr, false},
        {"no database", "postgresql://h/", nullptr, 0, nullptr, nullptr, nullptr, false},
        {"unknown sslmode", "postgresql://h/reg?sslmode=maybe", nullptr, 0, nullptr, nullptr,
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const auto t = ParsePostgresUri(QString::fromUtf8(c.uri), &error);
        if (!c.host) {
            EXPECT_FALSE(t);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(QStringLiteral("s3cret")));
            continue;
        }
        ASSERT_TRUE(t) << error.toStdString();
        EXPECT_EQ(t->host, QString::fromUtf8(c.host));
        EXPECT_EQ(t->port, c.port);
        EXPECT_EQ(t->database, QString::fromUtf8(c.database));
        EXPECT_EQ(t->user, QString::fromUtf8(c.user));
        EXPECT_EQ(t->sslmode, QString::fromUtf8(c.sslmode));
        EXPECT_EQ(!t->warning.isEmpty(), c.warns);
    }
    EXPECT_TRUE(IsPostgresUri(QStringLiteral("postgresql://h/d")));
    EXPECT_FALSE(IsPostgresUri(QStringLiteral("/srv/postgresql/ipmac.mdb")));
}

}  // namespace

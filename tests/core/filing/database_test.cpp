/*
 * These tests drive the filing database through its shared connection and shared recordset: OpenDB
 * opens or creates the file, OpenShared runs a query into SharedRecordset, and CloseDB closes
 * both. The file is also checked through a separate SQLite connection the test opens itself, so
 * claims about what is stored do not rest on the module's own reading. The cases cover path
 * joining, the table and indexes made on first open, and files refused without being touched. They
 * also cover the open and close lifecycle, round-trips of awkward text, case-insensitive lookups,
 * moving through, changing and deleting records, how IDs are given, and how SQLite errors become
 * messages.
 */
#include "core/filing/database.h"
#include "core/filing/db_result.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace zelvarin {
namespace {

using testing::FilingDbTest;
using testing::ReadBytes;

// Runs one statement on the file through a connection of the test's own.
QStringList Column(const QString& path, const QString& sql, int column = 0) {
    QStringList out;
    {
        // The fixed connection name means only one such helper connection exists at a time. The
        // inner block ends the QSqlDatabase handle before removeDatabase, which Qt requires so
        // that the connection is not still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // A failed open or statement simply gives an empty list. Null values are written as
            // <null> so they stay distinct from empty text.
            if (q.exec(sql))
                while (q.next())
                    out << (q.value(column).isNull() ? QStringLiteral("<null>")
                                                     : q.value(column).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    return out;
}

// The root folder must give /ipmac.mdb, not //ipmac.mdb, and a trailing separator must not be
// doubled.
TEST(DatabasePath, JoinsWithExactlyOneSeparator) {
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {
        {"/", "/ipmac.mdb"},
        {"/opt/zelvarin", "/opt/zelvarin/ipmac.mdb"},
        {"/opt/zelvarin/", "/opt/zelvarin/ipmac.mdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinDatabasePath(QString::fromUtf8(c.folder), QStringLiteral("ipmac.mdb")),
                  QString::fromUtf8(c.path));
}

TEST_F(FilingDbTest, MissingFileIsCreatedWithTheTableInStoredOrderAndIndexes) {
    ASSERT_FALSE(QFile::exists(dbPath()));
    ASSERT_TRUE(OpenDB());
    EXPECT_TRUE(SharedConnection().isOpen());
    CloseDB();
    EXPECT_EQ(Column(dbPath(), QStringLiteral("PRAGMA table_info(\"备案表\")"), 1),
              FilingColumns());
    EXPECT_EQ(Column(dbPath(), QStringLiteral("PRAGMA table_info(\"备案表\")"), 2),
              QStringList{QStringLiteral("INTEGER")} + QStringList(16, QStringLiteral("TEXT")));
    EXPECT_EQ(Column(dbPath(), QStringLiteral("PRAGMA table_info(\"备案表\")"), 5)[0],
              QStringLiteral("1"));  // ID is the key
    QStringList indexed;
    // Index names come from column 1 of index_list and their columns from column 2 of index_info.
    // Sorting makes the order irrelevant, and the check shows that exactly IP and MAC are indexed.
    for (const QString& index :
         Column(dbPath(), QStringLiteral("PRAGMA index_list(\"备案表\")"), 1))
        indexed += Column(dbPath(), QStringLiteral("PRAGMA index_info(\"%1\")").arg(index), 2);
    indexed.sort();
    EXPECT_EQ(indexed, (QStringList{QStringLiteral("IP地址"), QStringLiteral("MAC地址")}));
    // The second open finds the file it made and accepts it.
    EXPECT_TRUE(OpenDB());
}

TEST_F(FilingDbTest, FolderNamesThatNeedEscapingInAUri) {
    // Space, #, ? and the % and & sequences all have meaning inside an SQLite file: URI. The file
    // must still end up under this literal folder name, with the database writable.
    const QString folder = dir_.filePath(QStringLiteral("备案 #1?%20&mode=ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SetDatabaseFolder(folder);
    ASSERT_TRUE(OpenDB());
    CloseDB();
    EXPECT_FALSE(addRecord(QStringLiteral("10.0.0.1"), QString()).isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ipmac.mdb")));
    EXPECT_EQ(recordCount(), 1);
}

TEST_F(FilingDbTest, UnusableFilesAreRefusedAndLeftByteForByte) {
    // Builds a plain SQLite file from one statement on a connection of its own, scoped in the same
    // way as Column.
    auto sqliteFile = [](const QString& path, const QString& sql) {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("m"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(QSqlQuery(db).exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("m"));
    };
    const struct {
        const char* what;
        int number;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"an Access-style file", kDbErrNotADatabase,
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The explicit length of 20 keeps the embedded zero bytes, and the filler makes the
             // file large enough to look like something other than a stub.
             f.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4000, 'x'));
         }},
        {"an empty file", kDbErrNotADatabase,
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"an SQLite file without the table", kDbErrNoFilingTable,
         [&](const QString& p) { sqliteFile(p, QStringLiteral("CREATE TABLE other (a TEXT)")); }},
        {"an SQLite file whose table has other columns", kDbErrNoFilingTable,
         [&](const QString& p) {
             sqliteFile(
                 p, QStringLiteral("CREATE TABLE 备案表 (ID INTEGER PRIMARY KEY, IP地址 TEXT)"));
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a freshly made file, so no earlier case's state carries over.
        QFile::remove(dbPath());
        c.make(dbPath());
        const QByteArray before = ReadBytes(dbPath());
        const DbResult r = OpenDB();
        EXPECT_FALSE(r) << c.what;
        EXPECT_EQ(r.number(), c.number) << c.what;
        EXPECT_TRUE(r.description().contains(dbPath())) << c.what;
        EXPECT_FALSE(SharedConnection().isOpen()) << c.what;
        // After a refused open nothing is open, and queries through the shared recordset fail as
        // well.
        EXPECT_FALSE(OpenShared(AllRecords())) << c.what;
        CloseDB();
        EXPECT_EQ(ReadBytes(dbPath()), before) << c.what;
        // Only the one file is listed, so the refusal left no journal or other file behind.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"ipmac.mdb"}) << c.what;
    }
}

TEST_F(FilingDbTest, CloseAnyTimeAndReopenReplacesTheEarlierObjects) {
    // Closing when nothing is open, even twice in a row, must be harmless.
    CloseDB();
    CloseDB();
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(AllRecords()));
    ASSERT_TRUE(OpenDB());  // a declined deletion leaves things open like this
    // Reopening discards the earlier recordset, so the caller must run its query again.
    EXPECT_FALSE(SharedRecordset().IsOpen());
    ASSERT_TRUE(OpenShared(AllRecords()));
    EXPECT_EQ(SharedRecordset().RecordCount(), 0);
    CloseDB();
    CloseDB();
    EXPECT_FALSE(SharedConnection().isOpen());
    // Once closed, a query gets a not-open error rather than running on a stale connection.
    EXPECT_EQ(OpenShared(AllRecords()).number(), kDbErrNotOpen);
}

TEST_F(FilingDbTest, PartialRecordReadsBackEmptyElsewhere) {
    const QString id = addRecord({{QStringLiteral("IP地址"), QStringLiteral("10.0.0.1")},
                                  {QStringLiteral("MAC地址"), QStringLiteral("00-11-22-33-44-55")},
                                  {QStringLiteral("计算机名"), QStringLiteral("WS01")},
                                  {QStringLiteral("工作组名"), QStringLiteral("WORKGROUP")}});
    ASSERT_FALSE(id.isEmpty());
    // The unset columns are really null in the file, as records filed from a scan are.
    EXPECT_EQ(Column(dbPath(), QStringLiteral("select 房间号, 备注 from 备案表")),
              QStringList{QStringLiteral("<null>")});

    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordById(id)));
    Recordset& rs = SharedRecordset();
    ASSERT_EQ(rs.RecordCount(), 1);
    ASSERT_EQ(rs.FieldCount(), 17);
    QStringList byPosition;
    // Values read by position; a null comes back as an empty string. Positions 0, 1, 2, 7 and 8
    // are ID, IP, MAC, computer name and workgroup in the stored column order.
    for (int i = 0; i < rs.FieldCount(); ++i) byPosition << rs.Value(i);
    QStringList expected(17);
    expected[0] = id;
    expected[1] = QStringLiteral("10.0.0.1");
    expected[2] = QStringLiteral("00-11-22-33-44-55");
    expected[7] = QStringLiteral("WS01");
    expected[8] = QStringLiteral("WORKGROUP");
    EXPECT_EQ(byPosition, expected);
    EXPECT_EQ(rs.Value(QStringLiteral("id")), id);  // names match regardless of case
    EXPECT_EQ(rs.Value(QStringLiteral("计算机名")), QStringLiteral("WS01"));
    // An unknown field name gives an empty string, not an error.
    EXPECT_EQ(rs.Value(QStringLiteral("no such field")), QString());
}

TEST_F(FilingDbTest, HostileAndChineseTextRoundTripsAndMatchesExactly) {
    const QString ip = QStringLiteral("1.1.1.1' OR '1'='1");
    const QString mac = QStringLiteral("\"; DROP TABLE 备案表; --");
    const QString remark = QStringLiteral("张三's \"机房\"\n第二行 ' || (select 1) ||");
    // This decoy record makes a lookup that wrongly matched everything return two rows instead of
    // one.
    ASSERT_FALSE(
        addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("AA-AA-AA-AA-AA-AA")).isEmpty());
    const QString id = addRecord({{QStringLiteral("IP地址"), ip},
                                  {QStringLiteral("MAC地址"), mac},
                                  {QStringLiteral("备注"), remark}});
    ASSERT_FALSE(id.isEmpty());

    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordsByIp(ip)));
    ASSERT_EQ(SharedRecordset().RecordCount(), 1);
    EXPECT_EQ(SharedRecordset().Value(QStringLiteral("ID")), id);
    EXPECT_EQ(SharedRecordset().Value(QStringLiteral("备注")), remark);
    ASSERT_TRUE(OpenShared(RecordsByMac(mac)));
    EXPECT_EQ(SharedRecordset().RecordCount(), 1);
    // Injection-shaped lookups match nothing instead of everything.
    ASSERT_TRUE(OpenShared(RecordsByIp(QStringLiteral("x' OR '1'='1"))));
    EXPECT_EQ(SharedRecordset().RecordCount(), 0);
    // The ID lookup is given non-numeric text shaped like a condition and must match nothing.
    ASSERT_TRUE(OpenShared(RecordById(QStringLiteral("0 or 1=1"))));
    EXPECT_EQ(SharedRecordset().RecordCount(), 0);
    CloseDB();
    // Both records are still there, so the MAC text stored earlier did not drop or change the
    // table.
    EXPECT_EQ(recordCount(), 2);
}

TEST_F(FilingDbTest, IpAndMacLookupsIgnoreCase) {
    // Stored in lower case and searched in upper case. The second search differs in its last digit
    // and must find nothing, so matching ignores case but is otherwise exact.
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("00-0a-e4-20-53-57"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordsByMac(QStringLiteral("00-0A-E4-20-53-57"))));
    ASSERT_EQ(SharedRecordset().RecordCount(), 1);
    EXPECT_EQ(SharedRecordset().Value(QStringLiteral("MAC地址")),
              QStringLiteral("00-0a-e4-20-53-57"));
    ASSERT_TRUE(OpenShared(RecordsByMac(QStringLiteral("00-0A-E4-20-53-58"))));
    EXPECT_EQ(SharedRecordset().RecordCount(), 0);
    CloseDB();
}

TEST_F(FilingDbTest, RecordsetWalkChangeAndDelete) {
    QStringList ids;
    for (int i = 1; i <= 3; ++i)
        ids << addRecord(QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("M%1").arg(i));
    ASSERT_TRUE(OpenDB());
    Recordset& rs = SharedRecordset();
    ASSERT_TRUE(OpenShared(AllRecordsById()));
    EXPECT_EQ(rs.RecordCount(), 3);
    QStringList walked;
    // Walking the records by ID gives them back in the order they were filed.
    for (; !rs.Eof(); rs.MoveNext()) walked << rs.Value(QStringLiteral("ID"));
    EXPECT_EQ(walked, ids);
    rs.MoveFirst();
    EXPECT_EQ(rs.Value(0), ids[0]);
    // Writing past the end is an error, not a silent no-op.
    while (!rs.Eof()) rs.MoveNext();
    // Past the last record, both a change and a delete report that there is no current record.
    EXPECT_EQ(rs.SetValue(1, QStringLiteral("x")).number(), kDbErrNoCurrentRecord);
    EXPECT_EQ(rs.Delete().number(), kDbErrNoCurrentRecord);

    // The second record gets a room number and the first is deleted. The count then falls to 0
    // because the deleted record was the only one in that result.
    ASSERT_TRUE(OpenShared(RecordById(ids[1])));
    ASSERT_TRUE(rs.SetValue(3, QStringLiteral("A101")));
    ASSERT_TRUE(rs.Update());
    ASSERT_TRUE(OpenShared(RecordById(ids[0])));
    ASSERT_TRUE(rs.Delete());
    EXPECT_EQ(rs.RecordCount(), 0);

    ASSERT_TRUE(OpenShared(AllRecordsById()));
    // The first record by ID is now ids[1], which carries the room number set above and the MAC
    // M2.
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Value(QStringLiteral("房间号")), QStringLiteral("A101"));
    EXPECT_EQ(rs.Value(QStringLiteral("MAC地址")), QStringLiteral("M2"));
}

TEST_F(FilingDbTest, ChangingARecordRemovedMeanwhileIsAnError) {
    const QString id = addRecord(QStringLiteral("10.0.0.1"), QStringLiteral("M1"));
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordById(id)));
    Recordset other;
    // A second recordset on the same connection deletes the row that the shared recordset still
    // holds.
    ASSERT_TRUE(other.Open(RecordById(id), SharedConnection()));
    ASSERT_TRUE(other.Delete());
    ASSERT_TRUE(SharedRecordset().SetValue(1, QStringLiteral("10.0.0.2")));
    // The change is accepted locally, but saving it finds no row to update and says so, rather
    // than reporting success.
    EXPECT_EQ(SharedRecordset().Update().number(), kDbErrNoCurrentRecord);
}

TEST_F(FilingDbTest, AddNewGivesTheNewIdAndIdsAreNotReused) {
    const QString a = addRecord(QStringLiteral("10.0.0.1"), QString());
    const QString b = addRecord(QStringLiteral("10.0.0.2"), QString());
    ASSERT_TRUE(OpenDB());
    ASSERT_TRUE(OpenShared(RecordById(b)));
    ASSERT_TRUE(SharedRecordset().Delete());
    CloseDB();
    const QString c = addRecord(QStringLiteral("10.0.0.3"), QString());
    // IDs 1 and 2 are given, 2 is deleted, and the next record gets 3, not 2 again.
    EXPECT_EQ(a, QStringLiteral("1"));
    EXPECT_EQ(b, QStringLiteral("2"));
    // A stale ID held by an open window can never name a newer record.
    EXPECT_EQ(c, QStringLiteral("3"));
}

// Registers converted by other tools: an ID that SQLite does not assign (no key at all, or a
// key that is not the row number) and plain text columns.
TEST_F(FilingDbTest, IdsOfTablesMadeByOtherTools) {
    // A plain INTEGER column is no key at all, and INT PRIMARY KEY is a key that SQLite does not
    // treat as the row number. Only the exact type INTEGER PRIMARY KEY is treated that way.
    for (const char* idType : {"INTEGER", "INT PRIMARY KEY"}) {
        QFile::remove(dbPath());
        // IDs with gaps: the next row number (3) is the ID of a record already filed.
        makeForeignTable(QString::fromUtf8(idType), {{3, "10.0.0.3", "00-00-00-00-00-03"},
                                                     {9, "10.0.0.9", "aa-bb-cc-dd-ee-09"}});

        // The new IDs follow the largest existing ID, 9 giving 10 and 11, instead of taking the
        // next row number, which would collide with ID 3.
        const QString first = addRecord(QStringLiteral("10.0.0.10"), QStringLiteral("M10"));
        const QString second = addRecord(QStringLiteral("10.0.0.11"), QStringLiteral("M11"));
        EXPECT_EQ(first, QStringLiteral("10")) << idType;
        EXPECT_EQ(second, QStringLiteral("11")) << idType;
        EXPECT_EQ(Column(dbPath(), QStringLiteral("select ID from 备案表 order by rowid")),
                  (QStringList{"3", "9", "10", "11"}))
            << idType;

        // Changing the new record by its ID touches that record only.
        ASSERT_TRUE(OpenDB());
        ASSERT_TRUE(OpenShared(RecordById(first)));
        ASSERT_EQ(SharedRecordset().RecordCount(), 1) << idType;
        ASSERT_TRUE(SharedRecordset().SetValue(3, QStringLiteral("R10")));
        ASSERT_TRUE(SharedRecordset().Update());
        // The lookups ignore case whatever the column's own collation.
        ASSERT_TRUE(OpenShared(RecordsByMac(QStringLiteral("AA-BB-CC-DD-EE-09"))));
        EXPECT_EQ(SharedRecordset().Value(QStringLiteral("ID")), QStringLiteral("9")) << idType;
        ASSERT_TRUE(OpenShared(RecordsByMac(QStringLiteral("m10"))));
        EXPECT_EQ(SharedRecordset().RecordCount(), 1) << idType;
        CloseDB();
        // Only record 10 received the room number; the others are unchanged.
        EXPECT_EQ(
            Column(dbPath(), QStringLiteral("select ID || ':' || ifnull(房间号, '') from 备案表 "
                                            "order by ID")),
            (QStringList{"3:", "9:", "10:R10", "11:"}))
            << idType;
    }
}

// A table from another tool with two rows sharing an ID: changing or deleting "the" row with
// that ID changes nothing and says why, whether or not a transaction is open around it.
TEST_F(FilingDbTest, ChangeAndDeleteOfAnIdTwoRowsShareTouchNeither) {
    makeForeignTable(QStringLiteral("INTEGER"), {{1, "10.0.0.1", "00-00-00-00-00-01"},
                                                 {1, "10.0.0.2", "00-00-00-00-00-02"},
                                                 {2, "10.0.0.3", "00-00-00-00-00-03"}});
    // This snapshot of the ID and MAC pairs shows afterwards that neither row with ID 1 was
    // changed or removed.
    const QStringList before = Column(dbPath(), QStringLiteral("select ID || MAC地址 from 备案表"));
    const struct {
        const char* name;
        bool inTransaction;
        std::function<DbResult(Recordset&)> change;
    } cases[] = {
        {"update", false,
         [](Recordset& rs) {
             if (DbResult r = rs.SetValue(2, QStringLiteral("AA-AA-AA-AA-AA-AA")); !r) return r;
             return rs.Update();
         }},
        {"delete", false, [](Recordset& rs) { return rs.Delete(); }},
        {"update in a transaction", true,
         [](Recordset& rs) {
             if (DbResult r = rs.SetValue(2, QStringLiteral("AA-AA-AA-AA-AA-AA")); !r) return r;
             return rs.Update();
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenDB());
        if (c.inTransaction) {
            ASSERT_TRUE(SharedConnection().transaction());
        }
        ASSERT_TRUE(OpenShared(RecordsByIp(QStringLiteral("10.0.0.1"))));
        // The lookup by IP picks one of the two rows that share ID 1. Because that ID names two
        // rows, the change or delete is refused with kDbErrDuplicateKey rather than touching both.
        EXPECT_EQ(c.change(SharedRecordset()).number(), kDbErrDuplicateKey) << c.name;
        // The record with an ID of its own can still be changed in the same transaction.
        ASSERT_TRUE(OpenShared(RecordsByIp(QStringLiteral("10.0.0.3"))));
        ASSERT_TRUE(SharedRecordset().SetValue(3, QStringLiteral("R3")));
        EXPECT_TRUE(SharedRecordset().Update()) << c.name;
        if (c.inTransaction) {
            // Committing shows that the refused change left the transaction usable for the change
            // that was allowed.
            ASSERT_TRUE(SharedConnection().commit());
        }
        CloseDB();
        EXPECT_EQ(Column(dbPath(), QStringLiteral("select ID || MAC地址 from 备案表")), before)
            << c.name;
        // In every case record 2 carries the room number, so the refusal was limited to the
        // duplicated ID.
        EXPECT_EQ(Column(dbPath(), QStringLiteral("select 房间号 from 备案表 where ID=2")),
                  QStringList{"R3"})
            << c.name;
    }
}

// The engine's failures as the user reads them: a sentence first, SQLite's text after it,
// the result code kept as the number.
TEST_F(FilingDbTest, EngineErrorsLeadWithASentence) {
    {
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of text that is not an SQLite file, so even reading its schema fails.
        f.write(QByteArray(4096, 'x'));
    }
    // A separate folder for the fresh files of the first two cases.
    QTemporaryDir other;
    const struct {
        const char* what;
        QString file;
        QStringList statements;  // the last one fails
        const char* sentence;
        int primaryCode;
    } cases[] = {
        {"no such table", other.filePath("a.db"), {"SELECT * FROM 备案表"}, "数据库操作失败。", 1},
        {"unique constraint",
         other.filePath("b.db"),
         {"CREATE TABLE t (k TEXT UNIQUE)", "INSERT INTO t VALUES ('a')",
          "INSERT INTO t VALUES ('a')"},
         "数据不符合数据库的约束，未能保存。",
         19},
        {"not a database", dbPath(), {"SELECT 1 FROM sqlite_master"}, "文件不是数据库。", 26},
    };
    for (const auto& c : cases) {
        DbResult r;
        QString detail;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "errors");
            db.setDatabaseName(c.file);
            ASSERT_TRUE(db.open()) << c.what;
            QSqlQuery q(db);
            for (const QString& sql : c.statements)
                if (!q.exec(sql)) break;
            ASSERT_TRUE(q.lastError().isValid()) << c.what;
            r = FromSqlError(q.lastError());
            detail = q.lastError().text();
        }
        QSqlDatabase::removeDatabase("errors");
        EXPECT_FALSE(r) << c.what;
        // The number is SQLite's extended result code, whose low byte is the primary code: 1 for a
        // general error, 19 for a constraint and 26 for a file that is not a database.
        EXPECT_EQ(r.number() & 0xff, c.primaryCode) << c.what;
        // The description is the sentence, then a fixed label, then Qt's own error text unchanged.
        EXPECT_EQ(r.description(), QString::fromUtf8(c.sentence) + "详细信息：" + detail) << c.what;
    }
    // An error without a text of its own still says what failed.
    EXPECT_EQ(FromSqlError(QSqlError()).description(), "数据库操作失败。");
}

}  // namespace
}  // namespace zelvarin

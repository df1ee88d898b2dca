#include "core/import/import_loop.h"
#include "core/import/scan_row_import.h"

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <deque>

namespace zelvarin {
namespace {

using testing::FilingDbTest;

// A record as the tests write it: stored positions 1 to 16 joined by "|", trailing empty
// columns left off ("10.0.0.1|AA" has an IP and a MAC and nothing else).
QStringList Split(const char* record) {
    QStringList values = QString::fromUtf8(record).split(u'|');
    while (values.size() < kFilingColumnCount - 1) values << QString();
    return values;
}

QString Joined(const Recordset& rs) {
    QStringList values;
    for (int i = 1; i < kFilingColumnCount; ++i) values << rs.Value(FilingColumns()[i]);
    while (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values.join(u'|');
}

ScanRow Scan(const char* ip, const char* mac, const char* name = "", const char* workgroup = "") {
    return {QStringLiteral("1"), QString::fromUtf8(ip), QString::fromUtf8(mac),
            QString::fromUtf8(name), QString::fromUtf8(workgroup)};
}

class ImportLoopTest : public FilingDbTest {
  protected:
    void file(std::initializer_list<const char*> records) {
        for (const char* record : records) {
            const QStringList values = Split(record);
            Fields fields;
            for (int i = 1; i < kFilingColumnCount; ++i)
                if (!values[i - 1].isEmpty())
                    fields << qMakePair(FilingColumns()[i], values[i - 1]);
            ASSERT_FALSE(addRecord(fields).isEmpty()) << record;
        }
    }
    // The whole table in ID order, one joined record per line.
    QStringList table() {
        QStringList out;
        if (!OpenDB()) return {QStringLiteral("<no database>")};
        if (OpenShared(AllRecordsById()))
            for (Recordset& rs = SharedRecordset(); !rs.Eof(); rs.MoveNext()) out << Joined(rs);
        CloseDB();
        return out;
    }
};

TEST_F(ImportLoopTest, MatchTreatmentCountAndCancel) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> filed;
        QVector<ScanRow> rows;
        MatchKey key;
        DuplicateTreatment treatment;
        std::deque<DuplicateAnswer> answers;
        int imported;
        bool cancelled;
        QStringList asked;  // conditions the ask hook was given
        QStringList table;
    };
    const QString ip5 = QStringLiteral(" IP地址='10.0.0.5'");
    const Case cases[] = {
        {"cancel at the fifth row after four new records",
         {"10.0.0.5|OLD"},
         {Scan("10.0.0.1", "A1"), Scan("10.0.0.2", "A2"), Scan("10.0.0.3", "A3"),
          Scan("10.0.0.4", "A4"), Scan("10.0.0.5", "A5"), Scan("10.0.0.6", "A6")},
         MatchKey::Ip,
         DuplicateTreatment::Ask,
         {DuplicateAnswer::Cancel},
         4,
         true,
         {ip5},
         {"10.0.0.5|OLD", "10.0.0.1|A1", "10.0.0.2|A2", "10.0.0.3|A3", "10.0.0.4|A4"}},
        {"overwrite changes the four scan columns and keeps the other twelve",
         {"10.0.0.1|AA|room|dept|person|port|OLDPC|OLDWG|os|av|fw|yes|use|contact|tel|note"},
         {Scan("10.0.0.1", "BB", "NEWPC", "NEWWG")},
         MatchKey::Ip,
         DuplicateTreatment::Overwrite,
         {},
         1,
         false,
         {},
         {"10.0.0.1|BB|room|dept|person|port|NEWPC|NEWWG|os|av|fw|yes|use|contact|tel|note"}},
        {"ask, Yes overwrites the same way",
         {"10.0.0.1|AA|room|dept"},
         {Scan("10.0.0.1", "BB", "PC")},
         MatchKey::Ip,
         DuplicateTreatment::Ask,
         {DuplicateAnswer::Yes},
         1,
         false,
         {QStringLiteral(" IP地址='10.0.0.1'")},
         {"10.0.0.1|BB|room|dept|||PC"}},
        {"skip with every row filed already imports nothing",
         {"10.0.0.1|AA", "10.0.0.2|BB"},
         {Scan("10.0.0.2", "XX", "PC"), Scan("10.0.0.1", "YY")},
         MatchKey::Ip,
         DuplicateTreatment::Skip,
         {},
         0,
         false,
         {},
         {"10.0.0.1|AA", "10.0.0.2|BB"}},
        {"two rows with one IP, ask: the second finds the record the first added",
         {},
         {Scan("10.0.0.7", "M1"), Scan("10.0.0.7", "M2")},
         MatchKey::Ip,
         DuplicateTreatment::Ask,
         {DuplicateAnswer::No},
         1,
         false,
         {QStringLiteral(" IP地址='10.0.0.7'")},
         {"10.0.0.7|M1"}},
        {"two filed records share a MAC: only the first is overwritten",
         {"10.0.0.1|AA-BB|||||OLD1", "10.0.0.2|AA-BB|||||OLD2"},
         {Scan("10.0.0.9", "AA-BB", "NEW")},
         MatchKey::Mac,
         DuplicateTreatment::Overwrite,
         {},
         1,
         false,
         {},
         {"10.0.0.9|AA-BB|||||NEW", "10.0.0.2|AA-BB|||||OLD2"}},
        {"an apostrophe and SQL text are matched and filed as the text they are",
         {"10.0.0.2|BB"},
         {Scan("10.0.0.1' OR '1'='1", "AA'); DROP TABLE 备案表;--", "O'Brien", "x\"y"),
          Scan("10.0.0.1' OR '1'='1", "CC")},
         MatchKey::Ip,
         DuplicateTreatment::Ask,
         {DuplicateAnswer::No},
         1,
         false,
         {QStringLiteral(" IP地址='10.0.0.1' OR '1'='1'")},
         {"10.0.0.2|BB", "10.0.0.1' OR '1'='1|AA'); DROP TABLE 备案表;--|||||O'Brien|x\"y"}},
        {"silent rows go in with the marker, and by MAC they match one another",
         {},
         {SilentRow("10.0.0.3"), SilentRow("10.0.0.4")},
         MatchKey::Mac,
         DuplicateTreatment::Skip,
         {},
         1,
         false,
         {},
         {"10.0.0.3|IP无响应"}},
        {"an empty scan list writes nothing",
         {"10.0.0.1|AA"},
         {},
         MatchKey::Ip,
         DuplicateTreatment::Ask,
         {},
         0,
         false,
         {},
         {"10.0.0.1|AA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(dbPath()) || !QFile::exists(dbPath()));
        file(c.filed);
        std::deque<DuplicateAnswer> answers = c.answers;
        QStringList asked;
        ImportHooks hooks;
        hooks.ask = [&](const ImportRow&, const QString& condition) {
            asked << condition;
            if (answers.empty()) return DuplicateAnswer::No;
            const DuplicateAnswer a = answers.front();
            answers.pop_front();
            return a;
        };
        const ImportOutcome outcome = ImportIntoFilingTable(
            ScanImportRows(c.rows), ScanImportPlan(c.key, c.treatment, int(c.rows.size())), hooks);
        EXPECT_TRUE(outcome.error.ok()) << outcome.error.description().toStdString();
        EXPECT_EQ(outcome.imported, c.imported);
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(table(), c.table);
        EXPECT_FALSE(SharedConnection().isOpen());
    }
}

TEST_F(ImportLoopTest, ProgressAfterEachHandledRowAndEventsBeforeEachLookup) {
    file({"10.0.0.3|OLD"});
    QStringList steps;
    ImportHooks hooks;
    hooks.beforeRow = [&] { steps << QStringLiteral("events"); };
    hooks.progress = [&](int percent) { steps << QString::number(percent); };
    hooks.ask = [&](const ImportRow&, const QString&) {
        steps << QStringLiteral("ask");
        return DuplicateAnswer::Cancel;
    };
    const QVector<ScanRow> rows = {Scan("10.0.0.1", "A"), Scan("10.0.0.2", "B"),
                                   Scan("10.0.0.3", "C")};
    const ImportOutcome outcome = ImportIntoFilingTable(
        ScanImportRows(rows), ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Ask, 3), hooks);
    EXPECT_EQ(outcome.imported, 2);
    // The row a Cancel stops at moves no progress.
    EXPECT_EQ(steps, (QStringList{"events", "33", "events", "66", "events", "ask"}));
}

TEST_F(ImportLoopTest, AnEmptyCellIsFiledAndMatchedAsEmptyText) {
    ASSERT_TRUE(ImportIntoFilingTable(ScanImportRows({Scan("10.0.0.1", "")}),
                                      ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Ask, 1))
                    .error.ok());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("n"));
    db.setDatabaseName(dbPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select MAC地址 is null, 计算机名 is null, 工作组名 is null, 房间号 is null from 备案表")));
    ASSERT_TRUE(q.next());
    // The three scan columns hold empty text; a column the import does not write stays null.
    EXPECT_EQ(q.value(0).toInt() + q.value(1).toInt() + q.value(2).toInt(), 0);
    EXPECT_EQ(q.value(3).toInt(), 1);
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("n"));

    // A row whose MAC cell is empty (a null text, as a workbook reader gives it) finds the
    // record filed with an empty MAC.
    ImportRow row;
    row.values[1] = QStringLiteral("10.0.0.2");
    row.listRow = 1;
    ImportPlan plan = ScanImportPlan(MatchKey::Mac, DuplicateTreatment::Skip, 1);
    const ImportOutcome again = ImportIntoFilingTable({row}, plan);
    EXPECT_TRUE(again.error.ok());
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(table(), QStringList{"10.0.0.1"});
}

TEST_F(ImportLoopTest, AFailureEndsTheLoopAndKeepsTheRowsSavedBeforeIt) {
    file({"10.0.0.9|OLD"});
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
        db.setDatabaseName(dbPath());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral(
            "create trigger refuse before insert on 备案表 when new.IP地址='10.0.0.3' "
            "begin select raise(abort, 'refused by the test'); end")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));

    const QVector<ScanRow> rows = {Scan("10.0.0.1", "A"), Scan("10.0.0.2", "B"),
                                   Scan("10.0.0.3", "C"), Scan("10.0.0.4", "D")};
    const ImportOutcome outcome = ImportIntoFilingTable(
        ScanImportRows(rows), ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Overwrite, 4));
    EXPECT_FALSE(outcome.error.ok());
    EXPECT_NE(outcome.error.number(), 0);
    EXPECT_TRUE(outcome.error.description().contains(QStringLiteral("refused by the test")))
        << outcome.error.description().toStdString();
    EXPECT_EQ(outcome.imported, 2);
    EXPECT_EQ(table(), (QStringList{"10.0.0.9|OLD", "10.0.0.1|A", "10.0.0.2|B"}));
    EXPECT_FALSE(SharedConnection().isOpen());
}

// Rows are saved in batches, but never while the user is asked: then every row handled
// before is saved and the table is free for another program to change.
TEST_F(ImportLoopTest, EveryRowBeforeAQuestionIsSavedAndTheTableFreeWhileItIsOpen) {
    file({"10.0.0.250|OLD"});
    QVector<ScanRow> rows;
    for (int i = 1; i <= 120; ++i)
        rows << ScanRow{QString::number(i), QStringLiteral("10.0.0.%1").arg(i * 2),
                        QStringLiteral("A"), QString(), QString()};
    rows << Scan("10.0.0.250", "NEW") << Scan("10.0.0.251", "B");
    QStringList seen;
    ImportHooks hooks;
    hooks.ask = [&](const ImportRow&, const QString&) {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(dbPath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from 备案表")) && q.next())
                seen << q.value(0).toString();
            seen << (q.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QStringLiteral("free")
                                                               : QStringLiteral("locked"));
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        return DuplicateAnswer::Yes;
    };
    const ImportOutcome outcome = ImportIntoFilingTable(
        ScanImportRows(rows),
        ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Ask, int(rows.size())), hooks);
    EXPECT_TRUE(outcome.error.ok()) << outcome.error.description().toStdString();
    EXPECT_EQ(seen, (QStringList{"121", "free"}));
    EXPECT_EQ(outcome.imported, 122);
    const QStringList after = table();
    ASSERT_EQ(after.size(), 122);
    EXPECT_EQ(after.first(), QStringLiteral("10.0.0.250|NEW"));
}

TEST_F(ImportLoopTest, AFileThatIsNoFilingDatabaseIsRefusedUntouched) {
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    const ImportOutcome outcome =
        ImportIntoFilingTable(ScanImportRows({Scan("10.0.0.1", "A")}),
                              ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Overwrite, 1));
    EXPECT_EQ(outcome.error.number(), kDbErrNotADatabase);
    EXPECT_EQ(outcome.imported, 0);
    EXPECT_EQ(testing::ReadBytes(dbPath()), QByteArray("not a database"));
}

TEST(ImportTexts, AsTheUserReadsThem) {
    ImportRow row;
    row.values[1] = QStringLiteral("192.168.0.23");
    row.values[2] = QStringLiteral("00-0A-E4-20-53-57");
    EXPECT_EQ(MatchConditionText(MatchKey::Ip, row), QStringLiteral(" IP地址='192.168.0.23'"));
    EXPECT_EQ(MatchConditionText(MatchKey::Mac, row),
              QStringLiteral(" MAC地址='00-0A-E4-20-53-57'"));
    EXPECT_EQ(DuplicateQuestionText(MatchConditionText(MatchKey::Ip, row)),
              QStringLiteral("备案表中有此 IP地址='192.168.0.23' 记录!您确定还要继续导入吗？\r\n"
                             "点击“是”将覆盖备案记录,“否”将跳过此记录,“取消”则终止本次操作！"));
    EXPECT_EQ(TransferQuestionText(QStringLiteral("192.168.0.23")),
              QStringLiteral("备案表中有此IP地址“ 192.168.0.23 ”!您确定还要继续导入吗？\r\n"
                             "点击“是”将覆盖备案记录,“否”将取消本次操作！"));
    EXPECT_EQ(ImportSummaryText(12), QStringLiteral("导入完毕!共导入:12条记录;"));
    // Counts go past the 32,767 of a 16-bit counter.
    EXPECT_EQ(ImportSummaryText(40000), QStringLiteral("导入完毕!共导入:40000条记录;"));
}

}  // namespace
}  // namespace zelvarin

#include "core/import/import_loop.h"
#include "core/import/scan_row_import.h"

#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include "common/engine_fixture.h"
#include "common/filing_fixture.h"
#include "common/qt_gtest.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <deque>

namespace zelvarin {
namespace {

using testing::EngineTest;
using testing::FilingDbTest;
using testing::RegisterConnection;

// A record as the tests write it: stored positions 1 to 16 joined by "|", trailing empty
// columns left off ("10.0.0.1|AA" has an IP and a MAC and nothing else).
QStringList Split(const char* record) {
    QStringList values = QString::fromUtf8(record).split(u'|');
    while (values.size() < kFilingColumnCount - 1) values << QString();
    return values;
}

QString Joined(const FilingRecord& record) {
    QStringList values(record.values.begin() + 1, record.values.end());
    while (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values.join(u'|');
}

ScanRow Scan(const char* ip, const char* mac, const char* name = "", const char* workgroup = "") {
    return {QStringLiteral("1"), QString::fromUtf8(ip), QString::fromUtf8(mac),
            QString::fromUtf8(name), QString::fromUtf8(workgroup)};
}

// The import loop on either engine, from one table of cases.
class ImportLoopTest : public EngineTest {
  protected:
    void file(std::initializer_list<const char*> records) {
        for (const char* record : records) {
            const QStringList values = Split(record);
            FilingRecord r;
            std::copy(values.begin(), values.end(), r.values.begin() + 1);
            const DbResult added = store().add(r);
            ASSERT_TRUE(added.ok()) << record << ": " << added.description().toStdString();
        }
    }
    // The whole table in ID order, one joined record per line.
    QStringList table() {
        QVector<FilingRecord> all;
        if (const DbResult r = store().records(all); !r)
            return {QStringLiteral("<no table> ") + r.description()};
        QStringList out;
        for (const FilingRecord& record : all) out << Joined(record);
        return out;
    }
    // Statements on a connection of the test's own; the first failure stops them.
    bool run(const QStringList& statements) {
        RegisterConnection own(location());
        QSqlQuery q(own.db());
        for (const QString& sql : statements)
            if (!q.exec(sql)) return false;
        return true;
    }
};

TEST_P(ImportLoopTest, MatchTreatmentCountAndCancel) {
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
        clearFilingTable();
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
        EXPECT_FALSE(store().engine().connection().isOpen());
    }
}

TEST_P(ImportLoopTest, ProgressAfterEachHandledRowAndEventsBeforeEachLookup) {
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

TEST_P(ImportLoopTest, AnEmptyCellIsFiledAndMatchedAsEmptyText) {
    ASSERT_TRUE(ImportIntoFilingTable(ScanImportRows({Scan("10.0.0.1", "")}),
                                      ScanImportPlan(MatchKey::Ip, DuplicateTreatment::Ask, 1))
                    .error.ok());
    {
        RegisterConnection own(location());
        QSqlQuery q(own.db());
        ASSERT_TRUE(q.exec(QStringLiteral(
            "select \"MAC地址\" is null, \"计算机名\" is null, \"工作组名\" is null, "
            "\"房间号\" is null from \"备案表\"")));
        ASSERT_TRUE(q.next());
        // The three scan columns hold empty text; a column the import does not write stays null.
        EXPECT_EQ(q.value(0).toBool() || q.value(1).toBool() || q.value(2).toBool(), false);
        EXPECT_TRUE(q.value(3).toBool());
    }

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

TEST_P(ImportLoopTest, AFailureEndsTheLoopAndKeepsTheRowsSavedBeforeIt) {
    file({"10.0.0.9|OLD"});
    const QStringList refuse =
        onPostgres()
            ? QStringList{QStringLiteral(
                              "create function refuse() returns trigger language plpgsql as $$ "
                              "begin if new.\"IP地址\" = '10.0.0.3' then "
                              "raise exception 'refused by the test'; end if; return new; end $$"),
                          QStringLiteral("create trigger refuse before insert on \"备案表\" "
                                         "for each row execute function refuse()")}
            : QStringList{QStringLiteral(
                  "create trigger refuse before insert on 备案表 when new.IP地址='10.0.0.3' "
                  "begin select raise(abort, 'refused by the test'); end")};
    ASSERT_TRUE(run(refuse));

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
    EXPECT_FALSE(store().engine().connection().isOpen());
}

// Rows are saved in batches, but never while the user is asked: then every row handled
// before is saved and the table is free for another program to change.
TEST_P(ImportLoopTest, EveryRowBeforeAQuestionIsSavedAndTheTableFreeWhileItIsOpen) {
    file({"10.0.0.250|OLD"});
    QVector<ScanRow> rows;
    for (int i = 1; i <= 120; ++i)
        rows << ScanRow{QString::number(i), QStringLiteral("10.0.0.%1").arg(i * 2),
                        QStringLiteral("A"), QString(), QString()};
    rows << Scan("10.0.0.250", "NEW") << Scan("10.0.0.251", "B");
    // What another program that wants to change the table at once is told.
    const QStringList takeTheTable =
        onPostgres() ? QStringList{QStringLiteral("BEGIN"),
                                   QStringLiteral("LOCK TABLE \"备案表\" IN EXCLUSIVE MODE NOWAIT")}
                     : QStringList{QStringLiteral("BEGIN IMMEDIATE")};
    QStringList seen;
    ImportHooks hooks;
    hooks.ask = [&](const ImportRow&, const QString&) {
        RegisterConnection other(location());
        QSqlQuery q(other.db());
        if (q.exec(QStringLiteral("select count(*) from \"备案表\"")) && q.next())
            seen << q.value(0).toString();
        bool free = true;
        for (const QString& sql : takeTheTable) free = free && q.exec(sql);
        seen << (free ? QStringLiteral("free") : QStringLiteral("locked"));
        q.exec(QStringLiteral("ROLLBACK"));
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

ZELVARIN_ON_BOTH_ENGINES(ImportLoopTest);

// About the SQLite file itself.
class ImportIntoAFile : public FilingDbTest {};

TEST_F(ImportIntoAFile, AFileThatIsNoFilingDatabaseIsRefusedUntouched) {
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

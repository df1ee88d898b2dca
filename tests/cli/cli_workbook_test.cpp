// zelvarin-cli export and import: the filing table to a workbook and back.
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"
#include "core/import/workbook_reader.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "common/filing_fixture.h"
#include "common/qt_gtest.h"
#include "common/run_cli.h"

namespace zelvarin {
namespace {

using zelvarin::testing::CliRun;
using zelvarin::testing::RunCli;

// Joins a fixture name, read as UTF-8, onto the folder that the ZELVARIN_WORKBOOK_FIXTURES macro
// names when the test is compiled.
QString Fixture(const char* name) {
    return QStringLiteral(ZELVARIN_WORKBOOK_FIXTURES "/") + QString::fromUtf8(name);
}

// Adds to FilingDbTest a reader that goes through the program's own database module, so stored
// records are compared as the program sees them.
class CliWorkbook : public testing::FilingDbTest {
  protected:
    // The sixteen data columns of every record, joined by "|", in ID order.
    QStringList dataColumns(const QString& db) {
        // The module is pointed at this file only for the read and cleared again before returning,
        // so the next read or CLI run starts with no file set.
        SetDatabaseFile(db);
        QStringList out;
        // If the database cannot be opened or queried, an empty list comes back, which compares
        // equal to any other empty list; ImportTakesTheNamedOrFirstSheet… checks the size for that
        // reason.
        if (OpenDB() && OpenShared(AllRecordsById()))
            for (Recordset& rs = SharedRecordset(); !rs.Eof(); rs.MoveNext()) {
                QStringList fields;
                // The loop starts at column 1, so the ID is left out and records filed under
                // different IDs in two databases still compare equal.
                for (int p = 1; p < kFilingColumnCount; ++p) fields << rs.Value(FilingColumns()[p]);
                out << fields.join(u'|');
            }
        CloseDB();
        SetDatabaseFile(QString());
        return out;
    }
};

// The note "=1+1" looks like a formula; the comparison after the import only matches if export and
// import both keep it as plain text.
TEST_F(CliWorkbook, ExportThenImportIntoANewDatabaseGivesTheSameRecords) {
    ASSERT_EQ(addRecord({{"IP地址", "10.0.0.1"},
                         {"MAC地址", "00-0A-E4-20-53-57"},
                         {"电话", "13800138000"},
                         {"备注", "=1+1"}}),
              "1");
    ASSERT_EQ(addRecord({{"IP地址", "10.0.0.2"}, {"房间号", "301室"}, {"计算机名", "PC-2"}}), "2");
    // The fixture's connection is closed so the tool works on the file with nothing of the test's
    // own holding it open.
    CloseDB();
    const QString book = dir_.filePath("out.xlsx");
    CliRun r = RunCli({"export", "--db", dbPath(), "--output", book});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // On success, export prints the path of the workbook it wrote, and nothing else once trimmed.
    EXPECT_EQ(r.out.trimmed(), book);

    // A database that does not exist yet is created, as the window does.
    const QString copy = dir_.filePath("copy.db");
    r = RunCli({"import", "--db", copy, "--workbook", book});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "导入完毕!共导入:2条记录;\n");
    // Each call sets and clears the database file itself, so the two reads do not interfere.
    EXPECT_EQ(dataColumns(copy), dataColumns(dbPath()));

    // Again by MAC, skipping filed rows: every row is filed already.
    r = RunCli(
        {"import", "--db", copy, "--workbook", book, "--key", "mac", "--on-duplicate", "skip"});
    EXPECT_EQ(r.exitCode, 0);
    // Skipping every row counts as a success: the exit code stays 0 and the count is 0.
    EXPECT_EQ(r.out, "导入完毕!共导入:0条记录;\n");
}

// No --sheet is given, so the first sheet of the .xls fixture is read.
TEST_F(CliWorkbook, ImportTakesTheNamedOrFirstSheetAndEveryRowHoldingAValue) {
    const QString db = dir_.filePath("filing.db");
    // Of the four data rows of the LibreOffice sheet, one is empty.
    const CliRun r = RunCli({"import", "--db", db, "--workbook", Fixture("workbook.xls")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "导入完毕!共导入:3条记录;\n");
    const QStringList filed = dataColumns(db);
    ASSERT_EQ(filed.size(), 3);
    // The MAC is stored in lower case as read, unlike the upper-case MAC written through addRecord
    // in the first test.
    EXPECT_TRUE(filed[0].startsWith("192.168.0.12|00-0a-e4-20-53-57|301室|"))
        << filed[0].toStdString();
    EXPECT_TRUE(filed[0].contains("|13800138000|")) << filed[0].toStdString();
}

// Exit 1 is asserted only for the export of an empty table; every case with a bad argument, sheet
// or file is asserted to exit 2.
TEST_F(CliWorkbook, ExitCodes) {
    const QString db = dir_.filePath("filing.db");
    const QString empty = dir_.filePath("empty.db");
    // empty.db is made by opening it once through the module, apart from the fixture's default
    // ipmac.mdb.
    SetDatabaseFile(empty);
    ASSERT_TRUE(OpenDB());  // creates an empty filing table
    CloseDB();
    SetDatabaseFile(QString());
    // A CSV-like text file given the .xlsx extension, so the reader has to refuse it by its
    // content, not by its name.
    const QString notBook = dir_.filePath("text.xlsx");
    {
        QFile f(notBook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IP地址,MAC地址\r\n");
    }
    const QString out = dir_.filePath("out.xlsx");
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        QString errPart;
    } cases[] = {
        {"export of an empty table", {"export", "--db", empty, "--output", out}, 1, "没有记录！"},
        {"export of a missing database",
         {"export", "--db", dir_.filePath("none.db"), "--output", out},
         2,
         "none.db"},
        {"export without --output", {"export", "--db", empty}, 2, "--output"},
        {"import of a sheet with 16 columns",
         {"import", "--db", db, "--workbook", Fixture("workbook.xlsx"), "--sheet", "十六列"},
         2,
         "你的EXCEL表格不符合导入要求!必须与备案表完全一致!"},
        {"import of an unknown sheet",
         {"import", "--db", db, "--workbook", Fixture("workbook.xlsx"), "--sheet", "Sheet9"},
         2,
         "“备案表”、“十六列”、“空表”"},
        {"import of a file that is no workbook",
         {"import", "--db", db, "--workbook", notBook},
         2,
         "9302"},
        {"import of a missing file",
         {"import", "--db", db, "--workbook", dir_.filePath("none.xls")},
         2,
         "9301"},
        {"import with an unknown key",
         {"import", "--db", db, "--workbook", Fixture("workbook.xls"), "--key", "name"},
         2,
         "name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.errPart)) << r.err.toStdString();
    }
    // Nothing was written by any of them.
    EXPECT_FALSE(QFileInfo::exists(out));
    // Import creates a missing database when it succeeds, so db still being absent shows that no
    // failed import got that far.
    EXPECT_FALSE(QFileInfo::exists(db));
}

}  // namespace
}  // namespace zelvarin

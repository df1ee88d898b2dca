/*
 * Tests the filing export: the display-width rules behind column widths, and round trips of
 * workbooks through the project's own reader and through openpyxl. It also covers export straight
 * from an SQLite filing database, failures that must leave no file behind, exports to the
 * temporary folder, and the file permissions an export takes on. The fixture gives each test a
 * fresh temporary folder. MakeDatabase builds a filing database in that folder, and Files lists
 * what is left there afterwards.
 */
#include "core/export/filing_sheet.h"
#include "common/qt_gtest.h"
#include "core/export/column_width.h"
#include "core/filing/db_result.h"
#include "core/filing/filing_schema.h"
#include "core/import/workbook_reader.h"
#include "export_samples.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelvarin {
namespace {

TEST(ColumnWidth, WideCharactersCountTwiceLongestLineCounts) {
    // Wide characters count two: "张三" and the fullwidth "ＡＢ" each give 4. The surrogate pair in
    // "𠀀a" counts once as wide, plus one for "a", giving 3. Of several lines only the longest
    // counts ("第二行更长" gives 10), and "\r" adds nothing, so "ab\r\nc" is 2.
    const struct {
        const char16_t* text;
        int width;
    } cases[] = {
        {u"", 0},    {u"192.168.0.12", 12},       {u"张三", 4},    {u"ＡＢ", 4},
        {u"𠀀a", 3}, {u"第一行\n第二行更长", 10}, {u"ab\r\nc", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayWidth(QStringView(c.text)), c.width);
    // The fitted widths: 0 still gets 4, 10 becomes 12, and a huge width stops at 255.
    EXPECT_EQ(FittingColumnWidth(0), 4);
    EXPECT_EQ(FittingColumnWidth(10), 12);
    EXPECT_EQ(FittingColumnWidth(100000), 255);
}

class FilingExport : public testing::Test {
  protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // A filing database holding records, each given as its sixteen texts (null for none).
    QString MakeDatabase(const QVector<QVariantList>& records) {
        const QString file = path("ipmac.mdb");
        {
            // The connection has a name of its own. The inner block ends the QSqlDatabase handle
            // before removeDatabase, which Qt needs so the connection is no longer in use when it
            // is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make");
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(CreateFilingSchema(db));
            QSqlQuery q(db);
            // One placeholder plus sixteen more gives seventeen values a row: the ID, then the
            // texts, matching the length of the sample records.
            q.prepare(
                QStringLiteral("INSERT INTO 备案表 VALUES (?%1)").arg(QString(",?").repeated(16)));
            for (const QVariantList& record : records) {
                for (const QVariant& v : record) q.addBindValue(v);
                EXPECT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        return file;
    }

    // Hidden files are listed too, so a temporary file left next to the target would show up.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
};

TEST_F(FilingExport, RoundTripKeepsEveryTextAsText) {
    ASSERT_TRUE(WriteFilingSheet(SampleRecords(), path("out.xlsx")));
    EXPECT_EQ(ListSheets(path("out.xlsx")).sheetNames, QStringList({"Sheet1"}));
    // Read back through the import's reader, the header must be the filing columns and every row
    // the record's texts, with nulls as empty strings.
    const SheetResult back = ReadSheet(path("out.xlsx"), FilingSheetName());
    ASSERT_TRUE(back) << back.status.description().toStdString();
    EXPECT_EQ(back.sheet.header, FilingColumns());
    EXPECT_TRUE(FitsFilingTable(back.sheet.header));
    EXPECT_EQ(back.sheet.rows, SampleRecordTexts());  // "13800138000", "0105", "=1+1" as typed
}

TEST_F(FilingExport, EveryTextReadsBackAsWritten) {
    // openpyxl (3.0) undoes no escape but "_x005F_", and that one by dropping every
    // "x005F_": it reads a control character as its escape and a literal "_x005F_" wrongly.
    const struct {
        QString text;
        bool openpyxlReadsIt;
    } cases[] = {
        {"_x0041_", true},
        {"_x005F_x0041_", false},
        {"a_x00e9_b_X0041_", true},
        {"__x0041__", true},
        {"_x0041", true},
        {"_x004G_", true},
        {"=1+1", true},
        {"=A1", true},
        {"a\x01z", false},
        {"\x1F", false},
        {"tab\there", true},
        {"two\nlines", true},
        {"cr\rlf", false},
        {"cr\r\nlf", false},
        {"\x7F", true},
        {"_x0001_\x01", false},
    };
    QStringList texts;
    for (const auto& c : cases) texts << c.text;
    QVector<QVariantList> records;
    // Each case becomes its own record: ID i + 1, an address of its own, nulls up to the full
    // column count, and the text at index 4.
    for (int i = 0; i < texts.size(); ++i) {
        QVariantList record{qlonglong(i + 1), QStringLiteral("10.0.0.%1").arg(i + 1)};
        while (record.size() < kFilingColumnCount) record.append(QVariant());
        record[4] = texts[i];
        records.append(record);
    }
    const QString file = path("texts.xlsx");
    ASSERT_TRUE(WriteFilingSheet(records, file));
    const SheetResult back = ReadSheet(file, FilingSheetName());
    ASSERT_TRUE(back) << back.status.description().toStdString();
    ASSERT_EQ(back.sheet.rows.size(), texts.size());
    // Rows are reported one-based below the header row, hence i + 2.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.sheet.rows[i][4], texts[i]) << "row " << i + 2;

    // Another program reads the same texts.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) GTEST_SKIP() << "no /usr/bin/python3";
    QProcess read;
    // The script exits with 77 if openpyxl cannot be imported. Otherwise it prints, as one JSON
    // array, column 5 of every row below the header; openpyxl counts from 1, so this is index 4.
    read.start(python,
               {"-c",
                "import json, sys\n"
                "try:\n    import openpyxl\nexcept ImportError:\n    sys.exit(77)\n"
                "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                "print(json.dumps([ws.cell(r, 5).value for r in range(2, ws.max_row + 1)]))",
                file});
    ASSERT_TRUE(read.waitForFinished(60000));
    if (read.exitCode() == 77) GTEST_SKIP() << "python3-openpyxl is not installed";
    ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
    const QJsonArray seen = QJsonDocument::fromJson(read.readAllStandardOutput()).array();
    ASSERT_EQ(seen.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // Only the cases openpyxl reads correctly are compared here; every case has already
        // round-tripped through the project's own reader above.
        if (cases[i].openpyxlReadsIt) {
            EXPECT_EQ(seen[i].toString(), texts[i]) << "openpyxl, row " << i + 2;
        }
    }
}

TEST_F(FilingExport, WritesEveryRecordOfTheDatabase) {
    const QString db = MakeDatabase(SampleRecords());
    // Takes a snapshot of the database file's bytes, to be compared after the export.
    const QByteArray before = [&] {
        QFile f(db);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const ExportResult r = ExportFilingTable(db, path("out.xlsx"));
    ASSERT_TRUE(r) << r.description.toStdString();
    EXPECT_EQ(r.path, path("out.xlsx"));
    const SheetResult back = ReadSheet(r.path, FilingSheetName());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.sheet.rows, SampleRecordTexts());
    QFile after(db);
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), before);  // only read
}

TEST_F(FilingExport, EmptyTableMissingOrBadDatabaseMakeNoFile) {
    // A database with the schema but no rows gives NoRecords and its message, and writes no
    // workbook.
    const QString empty = MakeDatabase({});
    const ExportResult none = ExportFilingTable(empty, path("out.xlsx"));
    EXPECT_EQ(none.status, ExportResult::Status::NoRecords);
    EXPECT_EQ(none.description, QStringLiteral("没有记录！"));
    EXPECT_FALSE(QFile::exists(path("out.xlsx")));

    // A missing database must not be created by the attempt to open it, as opening an SQLite file
    // by default would.
    const ExportResult missing = ExportFilingTable(path("gone.mdb"), path("out.xlsx"));
    EXPECT_EQ(missing.status, ExportResult::Status::Failed);
    EXPECT_EQ(missing.number, kExportErrNoDatabase);
    EXPECT_FALSE(QFile::exists(path("gone.mdb")));  // never created

    // A file that is not a database fails with the database error number, not an export one.
    QFile text(path("text.mdb"));
    text.open(QIODevice::WriteOnly);
    text.write("not a database");
    text.close();
    const ExportResult bad = ExportFilingTable(path("text.mdb"), path("out.xlsx"));
    EXPECT_EQ(bad.number, kDbErrNotADatabase);
    // Only the two databases remain: none of the three cases wrote a workbook or created gone.mdb.
    EXPECT_EQ(Files(), QStringList({"ipmac.mdb", "text.mdb"}));
}

TEST_F(FilingExport, FailuresComeBackAndLeaveNoFile) {
    // A target inside a folder that does not exist fails as cannot-write, and the message names
    // the path.
    const ExportResult noFolder = WriteFilingSheet(SampleRecords(), path("no/such/out.xlsx"));
    EXPECT_EQ(noFolder.number, kExportErrCannotWrite);
    EXPECT_TRUE(noFolder.description.contains(path("no/such/out.xlsx")));

    // A text too long for a cell fails the export and leaves an earlier file as it was.
    QFile earlier(path("out.xlsx"));
    earlier.open(QIODevice::WriteOnly);
    earlier.write("earlier");
    earlier.close();
    QVector<QVariantList> records = SampleRecords();
    // Index 16 is the seventeenth column, Q, and the second record sits on row 3 below the header,
    // so the error must name cell Q3.
    records[1][16] = QString(40000, u'备');
    const ExportResult tooLong = WriteFilingSheet(records, path("out.xlsx"));
    EXPECT_EQ(tooLong.status, ExportResult::Status::Failed);
    EXPECT_EQ(tooLong.number, kExportErrCellTooLong);
    EXPECT_TRUE(tooLong.description.contains(u"Q3")) << tooLong.description.toStdString();
    earlier.open(QIODevice::ReadOnly);
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(Files(), QStringList({"out.xlsx"}));  // no temporary file left behind
}

TEST_F(FilingExport, TemporaryFilesAreNewAndKept) {
    const QString db = MakeDatabase(SampleRecords());
    QTemporaryDir temp;
    // TMPDIR is pointed at a fresh folder so the test can count what the temporary exports leave
    // there. It is restored right after the two calls.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const ExportResult a = ExportFilingTableToTemp(db);
    const ExportResult b = ExportFilingTableToTemp(db);
    qputenv("TMPDIR", savedTmp);
    ASSERT_TRUE(a && b) << a.description.toStdString();
    // Two exports of the same database must get different paths, and both files must still be
    // there afterwards.
    EXPECT_NE(a.path, b.path);
    for (const QString& p : {a.path, b.path}) {
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        EXPECT_TRUE(p.endsWith(u".xlsx"));
        EXPECT_EQ(ReadSheet(p, FilingSheetName()).sheet.rows, SampleRecordTexts());
    }
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A workbook of the filing table is as private as the database it comes from, whether the
// user names it or it goes to the temporary folder.
TEST_F(FilingExport, AWorkbookOfTheRecordsTakesTheDatabasesPermissions) {
    const QString db = MakeDatabase(SampleRecords());
    QTemporaryDir temp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Two modes are tried in turn, so a file that merely kept a default mode would fail one of
    // them. The named out.xlsx is written twice and must take on the new mode the second time.
    for (const mode_t mode : {0600u, 0640u}) {
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), mode), 0);
        qputenv("TMPDIR", temp.path().toUtf8());
        const ExportResult toTemp = ExportFilingTableToTemp(db);
        qputenv("TMPDIR", savedTmp);
        const ExportResult named = ExportFilingTable(db, path("out.xlsx"));
        for (const ExportResult& r : {toTemp, named}) {
            ASSERT_TRUE(r) << r.description.toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(r.path).constData(), &st), 0);
            // Only the permission bits are compared; the file-type bits of st_mode are masked off.
            EXPECT_EQ(st.st_mode & 0777, mode) << r.path.toStdString();
        }
    }
}

}  // namespace
}  // namespace zelvarin

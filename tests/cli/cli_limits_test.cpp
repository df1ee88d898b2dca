// zelvarin-cli where its output or its input goes wrong: output that cannot be written, and
// workbooks that hold or unpack to far more than a filing table, read by the real program
// with its peak memory measured.
#include "core/filing/filing_schema.h"
#include "core/import/sheet_grid.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/hostile_workbooks.h"
#include "common/qt_gtest.h"
#include "common/run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace zelvarin {
namespace {

using namespace zelvarin::testing;

// One run of zelvarin-cli with its standard output sent to outPath, and how much memory the
// run took at its peak.
struct MeasuredRun {
    int exitCode = -1;  // -1: killed or not started
    QString err;
    long peakKb = 0;
};

MeasuredRun RunMeasured(const QStringList& args, const QString& outPath, const QString& errPath,
                        int timeoutMs = 120000) {
    QList<QByteArray> argBytes{QByteArray(ZELVARIN_CLI)};
    for (const QString& a : args) argBytes << a.toUtf8();
    QVector<char*> argv;
    for (QByteArray& a : argBytes) argv << a.data();
    argv << nullptr;

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, QFile::encodeName(outPath).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, QFile::encodeName(errPath).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    MeasuredRun run;
    if (spawned != 0) return run;

    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    QFile err(errPath);
    if (err.open(QIODevice::ReadOnly)) run.err = QString::fromUtf8(err.readAll());
    return run;
}

// Runs make in a child process. A process started later takes on, in its peak memory, the
// largest this test process ever was: the hostile files are built outside it.
template <class Make>
bool BuiltInChild(Make make) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(make() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

qint64 FiledRecords(const QString& db) {
    if (!QFile::exists(db)) return 0;
    qint64 n = -1;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "count");
        d.setDatabaseName(db);
        if (d.open()) {
            QSqlQuery q(d);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM 备案表")) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase("count");
    return n;
}

TEST(CliOutput, OutputThatCannotBeWrittenEndsInExitTwo) {
    QTemporaryDir dir;
    const QString db = dir.filePath("ipmac.mdb");
    const QString scan = dir.filePath("scan.ipm");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make");
        d.setDatabaseName(db);
        ASSERT_TRUE(d.open());
        ASSERT_TRUE(CreateFilingSchema(d));
    }
    QSqlDatabase::removeDatabase("make");
    QFile f(scan);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One row the register does not hold: compare prints a finding.
    f.write("\"1\",\"10.0.0.5\",\"00-0A-E4-00-00-05\",\"PC\",\"WG\"\r\n");
    f.close();

    const struct {
        const char* what;
        QStringList args;
        int exitCodeToAFile;
    } cases[] = {
        // Loopback only: the test runs in a network namespace of its own.
        {"scan", {"scan", "127.0.0", "1", "1", "--show-silent"}, 0},
        {"scan as JSON", {"scan", "127.0.0", "1", "1", "--show-silent", "--json"}, 0},
        {"compare", {"compare", "--scan", scan, "--db", db}, 1},
        {"version", {"--version"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString err = dir.filePath("err.txt");
        const MeasuredRun toFile = RunMeasured(c.args, dir.filePath("out.txt"), err);
        EXPECT_EQ(toFile.exitCode, c.exitCodeToAFile) << toFile.err.toStdString();
        EXPECT_GT(QFileInfo(dir.filePath("out.txt")).size(), 0);

        const MeasuredRun full = RunMeasured(c.args, QStringLiteral("/dev/full"), err);
        EXPECT_EQ(full.exitCode, 2);
        EXPECT_TRUE(full.err.contains(QStringLiteral("无法写出结果"))) << full.err.toStdString();
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

// Workbooks that a few kilobytes on disk make into gigabytes for a careless reader. Each is
// refused, nothing is filed, and the program never holds 1 GB: the bound README states.
class CliHostileWorkbook : public ::testing::Test {
  protected:
    void Expect(const QString& workbook, const char* messagePart) {
        const QString db = dir.filePath("ipmac.mdb");
        const MeasuredRun run = RunMeasured({"import", "--db", db, "--workbook", workbook},
                                            dir.filePath("out.txt"), dir.filePath("err.txt"));
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(messagePart))) << run.err.toStdString();
        EXPECT_EQ(FiledRecords(db), 0);
        EXPECT_GT(run.peakKb, 0);
        // Under AddressSanitizer every block carries red zones and freed ones wait in
        // quarantine, so the peak says nothing about the program's own; the bound is for the
        // real build.
        if (!kSanitizedBuild) {
            EXPECT_LT(run.peakKb, 1024L * 1024) << "peak resident memory " << run.peakKb << " kB";
        }
        std::printf("%s: peak %ld kB\n", qPrintable(QFileInfo(workbook).fileName()), run.peakKb);
    }

    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(CliHostileWorkbook, XlsDeclaringSheetsOfEveryCell) {
    // 20 sheets of 65,536 x 256 cells declared in a file of a few kilobytes.
    const QByteArray file = CompoundFile(BiffWorkbook(20, 65536, 256));
    EXPECT_LT(file.size(), 8 * 1024);
    Expect(Write("declared.xls", file), "335544320");
}

TEST_F(CliHostileWorkbook, XlsxWithAGiantSharedStringUsedSixteenTimes) {
    const QString path = dir.filePath("giant-string.xlsx");
    ASSERT_TRUE(BuiltInChild([&] {
        const QByteArray sst =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
            QByteArray(190 * 1024 * 1024, 'a') + "</t></si></sst>";
        QByteArray cells;
        for (int c = 0; c < 16; ++c)
            cells += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"s\"><v>0</v></c>";
        return WriteZip(path, XlsxParts(XlsxWorkbookPart(),
                                        XlsxSheetPart("<row r=\"1\">" + cells + "</row>"), sst));
    }));
    EXPECT_LT(QFileInfo(path).size(), 1024 * 1024);
    Expect(path, "上限");
}

TEST_F(CliHostileWorkbook, XlsxWithMillionsOfEmptySheetEntries) {
    const QString path = dir.filePath("sheets.xlsx");
    ASSERT_TRUE(BuiltInChild([&] {
        const QByteArray sheets = QByteArray("<sheet/>").repeated(11'700'000);
        return WriteZip(path, XlsxParts(XlsxWorkbookPart(sheets), XlsxSheetPart({})));
    }));
    EXPECT_LT(QFileInfo(path).size(), 1024 * 1024);
    Expect(path, "10000");
}

TEST_F(CliHostileWorkbook, XlsxWhosePartsTogetherUnpackBeyondTheLimit) {
    const QString path = dir.filePath("padded.xlsx");
    ASSERT_TRUE(BuiltInChild([&] {
        // Each part within its own limit, the two together beyond the package's.
        const QByteArray padding(100 * 1024 * 1024, ' ');
        const QByteArray sst =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<si><t>a</t></si>" +
            padding + "</sst>";
        return WriteZip(
            path, XlsxParts(XlsxWorkbookPart(),
                            XlsxSheetPart("<row><c t=\"s\"><v>0</v></c></row>" + padding), sst));
    }));
    Expect(path, "上限");
}

TEST_F(CliHostileWorkbook, XlsxWithMoreCellsThanTheLimit) {
    const QString path = dir.filePath("cells.xlsx");
    ASSERT_TRUE(BuiltInChild([&] {
        constexpr int kColumns = 16384;
        const QByteArray row =
            "<row>" + QByteArray("<c><v>1</v></c>").repeated(kColumns) + "</row>";
        return WriteZip(path,
                        XlsxParts(XlsxWorkbookPart(),
                                  XlsxSheetPart(row.repeated(kMaxSheetCells / kColumns + 1))));
    }));
    Expect(path, "5000000");
}

TEST_F(CliHostileWorkbook, CellLongerThanACellHoldsNamesItsRowAndColumn) {
    const QByteArray text(40000, 'x');
    const QString path = dir.filePath("long-cell.xlsx");
    QByteArray header;
    for (int c = 0; c < kFilingColumnCount; ++c)
        header += "<c t=\"inlineStr\"><is><t>h" + QByteArray::number(c) + "</t></is></c>";
    ASSERT_TRUE(WriteZip(
        path,
        XlsxParts(XlsxWorkbookPart(),
                  XlsxSheetPart("<row r=\"1\">" + header +
                                "</row><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>10.0.0.1"
                                "</t></is></c></row><row r=\"3\"><c r=\"E3\" t=\"inlineStr\">"
                                "<is><t>" +
                                text + "</t></is></c></row>"))));
    Expect(path, "第 3 行第 5 列");
}

}  // namespace
}  // namespace zelvarin

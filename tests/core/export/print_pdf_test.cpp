// Prints a findings list onto a PDF, as the printer would get it, and reads the pages back.
#include "core/export/print_painter.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

namespace {

// The monitor list as the window shows it: an icon column of 150 twips, "时间" 1800 and
// "分析结果" 7000 (10, 120 and 467 pixels).
PrintList Findings(int rows) {
    PrintList list;
    list.title = QStringLiteral("Zelvarin分析结果");
    // The first column has no title and holds the row's icon; its width of 10 leaves room for the
    // 16-pixel finding image only after the painter scales it.
    list.columns = {{QString(), 10, PrintAlign::Left},
                    {QStringLiteral("时间"), 120, PrintAlign::Left},
                    {QStringLiteral("分析结果"), 467, PrintAlign::Left}};
    for (int i = 0; i < rows; ++i) {
        // The MAC suffix is i modulo 100, zero-padded to two digits: row 5 gives "05", and row 105
        // repeats row 5's "05".
        const QString mac = QStringLiteral("00-0A-E4-20-53-%1").arg(i % 100, 2, 10, QChar(u'0'));
        const QString ip = QStringLiteral("192.168.0.%1").arg(i % 250 + 1);
        // Rows 3, 10, 17 and every seventh after them carry a note too long for the 467-pixel
        // cell, so the painter must cut it with an ellipsis on page one.
        const QString text =
            i % 7 == 3 ? mac + QStringLiteral("滥用IP:") + ip +
                             QStringLiteral(
                                 ";此MAC未备案,属于私接入网，且这一行的说明写得很长"
                                 "很长很长，长到一个单元格放不下，只能用省略号结尾")
                       : mac + QStringLiteral("滥用IP:") + ip + QStringLiteral(";此IP未分配");
        // The trailing 4 is the row's icon number; the test's image callback answers only 4, so
        // every row gets the red disc.
        list.rows.push_back(
            {{QString(), QStringLiteral("2024-3-7；09:%1:00").arg(i % 60, 2, 10, QChar(u'0')),
              text},
             4});
    }
    return list;
}

// ImageList1's finding image stand-in: a red disc on a transparent square.
QImage FindingImage() {
    // Filling with transparent first leaves only the disc coloured; a fresh ARGB32 image holds
    // undefined pixels.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return image;
}

int PdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The lookahead stops "/Type /Pages", the page-tree node, from counting as a page. The
    // expression is static, so it compiles once.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 maps every byte to one character, so binary streams in the file cannot break the
    // decoding. An unopenable file gives -1, which never equals a real page count.
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// The text of each page, through poppler's pdftotext; empty when it is not installed.
QStringList PdfPageTexts(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    // The -layout option keeps each table row on one line, so a whole cell's text can be matched
    // as one substring. The "-" argument sends the text to standard output.
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A timeout or a nonzero exit also yields an empty list, which the test treats the same as a
    // missing tool.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    // pdftotext ends every page with a form feed, so the split leaves one empty piece after the
    // last page; that piece is dropped below.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace

TEST(PrintPdf, FindingsPrintOnNumberedPagesWithTheHeaderOnPageOneOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("findings.pdf"));
    // At 130 rows the list is expected to overflow one A4 page, which the assertion below
    // enforces.
    const PrintList list = Findings(130);
    int expectedPages = 0;
    {
        // The writer lives in its own block, so it is destroyed before the file is read back
        // below.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The layout is computed with the same page size and fonts the print uses, so its page
        // count is the number of pages the PDF must hold.
        const PrintLayoutResult laid = LayOutPrintList(
            list, PageMetricsOf(writer), FontMetricsMeasure(PrintFontsFrom(QFont()), &writer));
        ASSERT_TRUE(laid.ok());
        expectedPages = int(laid.layout.pages.size());
        ASSERT_GE(expectedPages, 2) << "the list must need a page break";
        const auto failure = PrintListOnDevice(
            &writer, list, [](int icon) { return icon == 4 ? FindingImage() : QImage(); });
        // The streamed message is only built when the expectation fails, that is when failure
        // holds a value, so the dereference is reached only then.
        EXPECT_FALSE(failure) << failure->description.toStdString();
    }
    // ZELVARIN_KEEP_PDF names a path that receives a copy of the PDF for inspection. The old file
    // is removed first because QFile::copy does not overwrite.
    if (const QByteArray keep = qgetenv("ZELVARIN_KEEP_PDF"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(path, QString::fromLocal8Bit(keep));
    }
    EXPECT_EQ(PdfPageCount(path), expectedPages);

    const QStringList pages = PdfPageTexts(path);
    if (pages.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) not available";
    ASSERT_EQ(pages.size(), expectedPages);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Zelvarin分析结果")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("时间")));
    EXPECT_TRUE(
        pages[0].contains(QStringLiteral("00-0A-E4-20-53-00滥用IP:192.168.0.1;此IP未分配")));
    // The ellipsis comes from row 3's long note, which falls on the first page.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("...")));
    for (int p = 0; p < expectedPages; ++p) {
        EXPECT_TRUE(pages[p].contains(PrintPageNumberText(p + 1))) << "page " << p + 1;
        // Only page one carries the title and the column header; later pages must hold rows and
        // the page number alone.
        if (p > 0) {
            EXPECT_FALSE(pages[p].contains(QStringLiteral("时间"))) << "header on page " << p + 1;
            EXPECT_FALSE(pages[p].contains(QStringLiteral("Zelvarin")))
                << "title on page " << p + 1;
        }
    }
}

TEST(PrintPdf, NoColumnWidthFailsBeforeAnythingIsPrinted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("none.pdf"));
    PrintList list = Findings(3);
    // With every width zero, no column has room, and printing must fail with kPrintErrNoColumns.
    for (PrintColumn& c : list.columns) c.width = 0;
    std::optional<PrintFailure> failure;
    {
        QPdfWriter writer(path);
        // The icon callback is left empty because printing is expected to stop before any row is
        // drawn.
        failure = PrintListOnDevice(&writer, list, {});
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, kPrintErrNoColumns);
    // Failing before painting means the writer produced no content: the file is either absent or
    // empty.
    EXPECT_FALSE(QFile::exists(path) && QFile(path).size() > 0);
}

// libFuzzer target for the .xlsx reader. An input starting with "PK" is a whole package; any
// other input is split at NUL bytes into the XML parts of a package of one sheet (workbook,
// sheet, shared strings, styles, workbook relationships), so mutations reach the XML parsers
// without going through deflate.
#include "core/import/xlsx_package.h"
#include "core/import/xlsx_reader.h"
#include "map_part_source.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

using namespace zelvarin;

namespace {

// Small enough that a deflate bomb inside a fuzz input stays quick, and reached by one.
constexpr qint64 kFuzzPartLimit = 16 * 1024 * 1024;

void ReadEverySheet(PartSource& package) {
    const WorkbookResult names = ListXlsxSheets(package);
    int read = 0;
    for (const QString& name : names.sheetNames) {
        if (++read > 4) break;
        const SheetResult sheet = ReadXlsxSheet(package, name);
        // Every row is as wide as the header: anything else is a reader fault.
        for (const QStringList& row : sheet.sheet.rows)
            if (row.size() != sheet.sheet.header.size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (input.startsWith("PK")) {
        BookStatus status;
        auto package = ZipPackage::OpenBytes(QByteArray(input.constData(), input.size()), &status,
                                             kFuzzPartLimit);
        if (package) ReadEverySheet(*package);
        return 0;
    }
    const QList<QByteArray> pieces = input.split('\0');
    MapPartSource package = MinimalPackage(pieces.value(1), pieces.value(2), pieces.value(3));
    if (!pieces.value(0).isEmpty())
        package.parts[QStringLiteral("xl/workbook.xml")] = pieces.value(0);
    if (pieces.size() > 4) package.parts[QStringLiteral("xl/_rels/workbook.xml.rels")] = pieces[4];
    ReadEverySheet(package);
    return 0;
}

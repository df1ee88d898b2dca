/*
 * Reads sheets from an .xlsx package through PartSource, so a zip on disk and parts supplied in
 * memory go the same way. ReadBook finds the workbook part through the root relationships, falling
 * back to xl/workbook.xml. It then parses that part and the workbook's own relationships.
 * ListXlsxSheets stops there. ReadXlsxSheet goes on to find the named sheet's part by relationship
 * id, load the optional shared strings and styles, and parse the worksheet into a SheetGrid. Each
 * step returns at the first failing status.
 */
#include "core/import/xlsx_reader.h"

#include "core/import/xlsx_parts.h"
#include "core/import/xlsx_sheet.h"

namespace zelvarin {

namespace {

const QString kRootRelationships = QStringLiteral("_rels/.rels");
const QString kDefaultWorkbookPart = QStringLiteral("xl/workbook.xml");

struct Book {
    WorkbookInfo info;
    QVector<Relationship> relationships;  // of the workbook part
};

// Returns the first relationship whose type ends in the suffix, so of two styles relationships the
// earlier one wins. Its target may be empty when that relationship is external or leaves the
// package.
QString TargetOfType(const QVector<Relationship>& relationships, QStringView typeSuffix) {
    for (const Relationship& r : relationships)
        if (r.type.endsWith(typeSuffix)) return r.target;
    return {};
}

// Returns the first relationship with that id; an unknown id gives an empty name.
QString TargetOfId(const QVector<Relationship>& relationships, const QString& id) {
    for (const Relationship& r : relationships)
        if (r.id == id) return r.target;
    return {};
}

// Finds the workbook part through the package's relationships and reads it with its own.
BookStatus ReadBook(PartSource& package, Book* book) {
    // The default stays when the root relationships part is missing or names no officeDocument
    // with a usable target.
    QString workbookPart = kDefaultWorkbookPart;
    PartResult root = package.Read(kRootRelationships);
    // A read error stops here, but a missing root part does not.
    if (!root.status) return root.status;
    if (root.found) {
        QVector<Relationship> rels;
        if (BookStatus s = ParseRelationships(root.bytes, kRootRelationships, QString(), &rels); !s)
            return s;
        const QString target = TargetOfType(rels, u"/officeDocument");
        if (!target.isEmpty()) workbookPart = target;
    }
    PartResult workbook = package.Read(workbookPart);
    if (!workbook.status) return workbook.status;
    if (!workbook.found)
        return BookStatus::Error(kBookErrNotAWorkbook,
                                 QStringLiteral("不是 Excel 工作簿：压缩包中没有工作簿部分"));
    if (BookStatus s = ParseWorkbook(workbook.bytes, workbookPart, &book->info); !s) return s;

    // If this part is missing, relationships stay empty, and any sheet later asked for then has no
    // part to read.
    const QString relsPart = RelationshipsPartOf(workbookPart);
    PartResult rels = package.Read(relsPart);
    if (!rels.status) return rels.status;
    if (rels.found)
        return ParseRelationships(rels.bytes, relsPart, workbookPart, &book->relationships);
    return {};
}

// Reads an optional part through parse; a missing part leaves out as it is.
template <class T, class Parse>
BookStatus ReadOptional(PartSource& package, const QString& part, Parse parse, T* out) {
    // An empty name and a missing part both leave out unchanged and return ok; only read and parse
    // errors are reported.
    if (part.isEmpty()) return {};
    PartResult r = package.Read(part);
    if (!r.status || !r.found) return r.status;
    return parse(r.bytes, part, out);
}

}  // namespace

WorkbookResult ListXlsxSheets(PartSource& package) {
    WorkbookResult result;
    Book book;
    result.status = ReadBook(package, &book);
    // Names are added only when the whole book was read without error.
    if (result.status)
        for (const WorkbookSheetEntry& s : book.info.sheets) result.sheetNames.append(s.name);
    return result;
}

SheetResult ReadXlsxSheet(PartSource& package, const QString& sheetName) {
    SheetResult result;
    Book book;
    if (result.status = ReadBook(package, &book); !result.status) return result;

    const WorkbookSheetEntry* entry = nullptr;
    // There is no break, so with duplicate sheet names the last matching entry is used.
    for (const WorkbookSheetEntry& s : book.info.sheets)
        if (s.name == sheetName) entry = &s;
    if (!entry) {
        result.status = BookStatus::Error(
            kBookErrNoSuchSheet, QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheetName));
        return result;
    }
    const QString sheetPart = TargetOfId(book.relationships, entry->relationshipId);
    // An empty sheetPart gives a default PartResult, ok and not found. That leads to the same
    // "content missing" error as a part absent from the package.
    PartResult sheet = sheetPart.isEmpty() ? PartResult{} : package.Read(sheetPart);
    if (sheet.status && !sheet.found)
        sheet.status = BookStatus::Error(
            kBookErrDamaged, QStringLiteral("工作簿已损坏：找不到工作表“%1”的内容").arg(sheetName));
    if (!sheet.status) {
        result.status = sheet.status;
        return result;
    }

    QStringList sharedStrings;
    QVector<NumberFormatKind> cellFormats;
    // Shared strings are read first; the styles part is not read at all if they failed.
    result.status = ReadOptional(package, TargetOfType(book.relationships, u"/sharedStrings"),
                                 ParseSharedStrings, &sharedStrings);
    if (result.status)
        result.status = ReadOptional(package, TargetOfType(book.relationships, u"/styles"),
                                     ParseCellFormats, &cellFormats);
    if (!result.status) return result;

    SheetGrid grid;
    // The context holds references to sharedStrings and cellFormats, which stay alive in this
    // function until the parse ends.
    const SheetContext context{sharedStrings, cellFormats, book.info.date1904};
    if (result.status = ParseWorksheet(sheet.bytes, sheetPart, context, &grid); !result.status)
        return result;
    return grid.Build();
}

}  // namespace zelvarin

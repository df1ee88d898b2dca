/*
 * Parses the small XML parts of an .xlsx package: relationships, the workbook, shared strings and
 * cell styles. Each parser runs a BoundedXml reader over the part's bytes, appends to an output
 * owned by the caller, and returns the reader's status or a size error. ResolvePartName turns
 * relationship targets into package-relative names and gives an empty name for any path that
 * climbs above the root. The worksheet reader also uses ReadStringItem for inline strings; it
 * keeps only the <t> text that lies outside phonetic runs. The numbers of sheets, shared strings
 * and cell formats are capped, so a damaged part cannot grow the outputs without bound.
 */
#include "core/import/xlsx_parts.h"

#include "core/import/bounded_xml.h"
#include "core/import/sheet_grid.h"

#include <QHash>

namespace zelvarin {

namespace {

// Excel's own limit on cell formats is 64,000; anything far beyond is damage.
constexpr qsizetype kMaxCellFormats = 1'000'000;

BookStatus Damaged(const QString& part, const QString& why) {
    return BookStatus::Error(kBookErrDamaged,
                             QStringLiteral("工作簿已损坏：“%1”%2").arg(part, why));
}

// Only "1" and "true" in any case count as true; "0", "false", empty or any other text is false.
bool IsTrue(const QString& value) {
    return value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
}

}  // namespace

// The item's depth is recorded on entry so the loop stops at its own end element. textDepth and
// phoneticDepth are zero while outside <t> and <rPh>. A <t> inside <rPh> is never opened, so
// phonetic guides stay out of the text.
QString ReadStringItem(BoundedXml& xml) {
    const int itemDepth = xml.Depth();
    int textDepth = 0, phoneticDepth = 0;
    QString text;
    // Text is kept only while inside a <t>, up to kMaxRawCellChars in all. For example, with 10
    // characters of room left, a 40-character text node adds only its first 10.
    while (xml.Next()) {
        if (xml.IsStart()) {
            if (xml.Name() == u"rPh" && !phoneticDepth) phoneticDepth = xml.Depth();
            if (xml.Name() == u"t" && !textDepth && !phoneticDepth) textDepth = xml.Depth();
        } else if (xml.IsText()) {
            // Past the longest text a cell holds, the rest only takes memory.
            if (textDepth)
                text += xml.Text().first(qMin(xml.Text().size(), kMaxRawCellChars - text.size()));
        } else if (xml.IsEnd()) {
            if (xml.Depth() == textDepth) textDepth = 0;
            if (xml.Depth() == phoneticDepth) phoneticDepth = 0;
            if (xml.Depth() == itemDepth) break;
        }
    }
    // The cap counts raw characters, before the _xHHHH_ escapes are decoded.
    return DecodeXmlEscapes(text);
}

// A name without a slash gets slash = -1, so "workbook.xml" gives "_rels/workbook.xml.rels". An
// empty part gives "_rels/.rels", the package's root relationships.
QString RelationshipsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// An absolute target drops its leading slash; a relative one is joined to the source part's
// folder. For example, with source "xl/workbook.xml", "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml", "../docProps/app.xml" gives "docProps/app.xml" and "/xl/styles.xml"
// gives "xl/styles.xml".
QString ResolvePartName(const QString& sourcePart, const QString& target) {
    QString path = target.startsWith(u'/')
                       ? target.mid(1)
                       : sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + target;
    QStringList kept;
    for (const QString& piece : path.split(u'/')) {
        // Empty and "." pieces are dropped, so doubled slashes and leading "./" have no effect.
        if (piece.isEmpty() || piece == u".") continue;
        if (piece == u"..") {
            // A ".." with nothing left to remove would leave the package, so the whole result is
            // empty. For example, source "xl/workbook.xml" with target "../../x" fails on its
            // second "..".
            if (kept.isEmpty()) return {};
            kept.removeLast();
        } else {
            kept.append(piece);
        }
    }
    return kept.join(u'/');
}

// sourcePart is empty for the root relationships, so their relative targets resolve from the
// package root.
BookStatus ParseRelationships(const QByteArray& xml, const QString& part, const QString& sourcePart,
                              QVector<Relationship>* out) {
    BoundedXml reader(xml, part);
    while (reader.Next()) {
        if (!reader.IsStart() || reader.Name() != u"Relationship") continue;
        Relationship r{reader.Attribute(u"Id"), reader.Attribute(u"Type"), QString()};
        // An external relationship keeps an empty target, so it never names a part. A missing
        // TargetMode, or any value other than External, counts as internal.
        if (reader.Attribute(u"TargetMode").compare(u"External", Qt::CaseInsensitive) != 0)
            r.target = ResolvePartName(sourcePart, reader.Attribute(u"Target"));
        out->append(r);
    }
    return reader.status();
}

// The last workbookPr seen sets date1904. The sheet cap is checked before appending, so the sheet
// one past kMaxWorkbookSheets fails the whole parse.
BookStatus ParseWorkbook(const QByteArray& xml, const QString& part, WorkbookInfo* out) {
    BoundedXml reader(xml, part);
    while (reader.Next()) {
        if (!reader.IsStart()) continue;
        if (reader.Name() == u"workbookPr") {
            out->date1904 = IsTrue(reader.Attribute(u"date1904"));
        } else if (reader.Name() == u"sheet") {
            if (out->sheets.size() >= kMaxWorkbookSheets)
                return BookStatus::Error(
                    kBookErrTooLarge,
                    QStringLiteral("工作簿的工作表超过 %1 个，不予读取").arg(kMaxWorkbookSheets));
            out->sheets.append({reader.Attribute(u"name"), reader.NamespacedAttribute(u"id")});
        }
    }
    return reader.status();
}

BookStatus ParseSharedStrings(const QByteArray& xml, const QString& part, QStringList* out) {
    BoundedXml reader(xml, part);
    while (reader.Next()) {
        // ReadStringItem consumes each <si> up to its end, so the elements inside it never reach
        // this loop. An entry's position in out is the number that "s" cells refer to.
        if (!reader.IsStart() || reader.Name() != u"si") continue;
        if (out->size() >= kMaxSharedStrings)
            return BookStatus::Error(
                kBookErrTooLarge,
                QStringLiteral("工作簿中的共享字符串超过 %1 个，不予读取").arg(kMaxSharedStrings));
        out->append(ReadStringItem(reader));
    }
    return reader.status();
}

// Format codes are looked up only after the whole part is read, so it does not matter whether
// numFmt elements come before or after cellXfs.
BookStatus ParseCellFormats(const QByteArray& xml, const QString& part,
                            QVector<NumberFormatKind>* out) {
    BoundedXml reader(xml, part);
    QHash<int, QString> codes;  // custom number formats by id
    QVector<int> formatIds;     // number format of each cell format
    int cellFormatsDepth = 0;
    while (reader.Next()) {
        if (reader.IsStart()) {
            if (reader.Name() == u"numFmt") {
                // A repeated numFmtId keeps its last code; a missing or non-numeric id is stored
                // as 0.
                codes.insert(reader.Attribute(u"numFmtId").toInt(),
                             reader.Attribute(u"formatCode"));
            } else if (reader.Name() == u"cellXfs" && !cellFormatsDepth) {
                cellFormatsDepth = reader.Depth();
            } else if (reader.Name() == u"xf" && cellFormatsDepth &&
                       reader.Depth() == cellFormatsDepth + 1) {
                if (formatIds.size() >= kMaxCellFormats)
                    return Damaged(part, QStringLiteral("的单元格格式过多"));
                formatIds.append(reader.Attribute(u"numFmtId").toInt());
            }
        } else if (reader.IsEnd() && reader.Depth() == cellFormatsDepth) {
            cellFormatsDepth = 0;
        }
    }
    // On a reader error out is left unchanged.
    if (!reader.status()) return reader.status();
    out->reserve(formatIds.size());
    // Built-in format ids have no entry in codes and are classified with an empty code.
    for (int id : formatIds) out->append(ClassifyNumberFormat(id, codes.value(id)));
    return {};
}

}  // namespace zelvarin

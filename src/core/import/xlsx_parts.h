#pragma once

#include "core/import/bounded_xml.h"
#include "core/import/cell_text.h"
#include "core/import/workbook_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelvarin {

// Parsers of the small parts of an .xlsx package. Each takes the part's bytes and its name
// (for messages) and trusts nothing in them.

inline constexpr qint64 kMaxSharedStrings = 5'000'000;

struct Relationship {
    QString id;
    QString type;    // ends in "/officeDocument", "/worksheet", "/styles", ...
    QString target;  // resolved to a part name; empty when external or outside the package
};

// The package-relative name of the relationships part of a part: "xl/_rels/workbook.xml.rels".
QString RelationshipsPartOf(const QString& part);
// Resolves a relationship target against the part it belongs to; empty when it leaves the
// package.
QString ResolvePartName(const QString& sourcePart, const QString& target);

BookStatus ParseRelationships(const QByteArray& xml, const QString& part, const QString& sourcePart,
                              QVector<Relationship>* out);

struct WorkbookSheetEntry {
    QString name;
    QString relationshipId;
};
struct WorkbookInfo {
    QVector<WorkbookSheetEntry> sheets;  // in the workbook's order
    bool date1904 = false;
};
BookStatus ParseWorkbook(const QByteArray& xml, const QString& part, WorkbookInfo* out);

// The text of a string item (<si> or <is>): the <t> of its runs, without phonetic runs,
// "_xHHHH_" escapes undone. The reader sits on the item's start element and is left on its end.
QString ReadStringItem(BoundedXml& xml);

// The shared strings in order; rich-text runs joined, phonetic runs left out.
BookStatus ParseSharedStrings(const QByteArray& xml, const QString& part, QStringList* out);

// What each cell format (index of the "s" attribute) shows a number as.
BookStatus ParseCellFormats(const QByteArray& xml, const QString& part,
                            QVector<NumberFormatKind>* out);

}  // namespace zelvarin

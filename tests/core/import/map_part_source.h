/*
 * Gives the reader tests a PartSource that needs no zip: a map from part path to bytes, which Read
 * searches ignoring case. MinimalPackage fills such a map with a workbook listing the one sheet
 * "S", the relationships that locate its worksheet, shared strings and styles, and the parts
 * passed in. Tests build a package this way, then may replace or add entries in parts before
 * handing it to the reader.
 */
#pragma once

#include "core/import/xlsx_package.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zelvarin {

// Package parts handed in by name, without a zip around them.
class MapPartSource : public PartSource {
  public:
    // Keyed by part path inside the package; tests edit, add or replace entries directly after
    // MinimalPackage has filled it.
    QHash<QString, QByteArray> parts;

    // Scans every entry and compares names ignoring case, so "XL/Workbook.xml" finds
    // "xl/workbook.xml"; with no match the default-constructed PartResult comes back untouched.
    PartResult Read(const QString& name) override {
        PartResult r;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                r.found = true;
                r.bytes = it.value();
            }
        }
        return r;
    }
};

// A minimal package: one sheet "S" whose part is sheetXml, with optional shared strings and
// styles parts.
inline MapPartSource MinimalPackage(const QByteArray& sheetXml,
                                    const QByteArray& sharedStrings = {},
                                    const QByteArray& styles = {}, bool date1904 = false) {
    MapPartSource p;
    // Always lists the single sheet "S" through rId1; date1904 is written as the attribute value
    // "1" or "0".
    p.parts[QStringLiteral("xl/workbook.xml")] =
        QByteArray(
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<workbookPr date1904=\"") +
        (date1904 ? "1" : "0") +
        "\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The shared strings target is an absolute path while the worksheet and styles targets are
    // relative to xl/, so the reader has to resolve both forms.
    p.parts[QStringLiteral("xl/_rels/workbook.xml.rels")] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    p.parts[QStringLiteral("xl/worksheets/sheet1.xml")] = sheetXml;
    // rId2 and rId3 stay in the relationships either way, so an empty argument leaves them
    // pointing at a part that is not in the map.
    if (!sharedStrings.isEmpty()) p.parts[QStringLiteral("xl/sharedStrings.xml")] = sharedStrings;
    if (!styles.isEmpty()) p.parts[QStringLiteral("xl/styles.xml")] = styles;
    return p;
}

}  // namespace zelvarin

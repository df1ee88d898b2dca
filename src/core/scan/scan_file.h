#pragma once

#include "core/scan/scan_types.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zelvarin {

// One scan-file line without its line end: the five fields, each between double quotes,
// joined by commas, written exactly as the row holds them.
QString ScanFileLine(const ScanRow& row);

// What reading a scan file gave: every row, or an error naming the first bad line and no
// rows at all, so a broken file never leaves part of itself in the list.
struct ScanFileContent {
    QVector<ScanRow> rows;
    int errorLine = 0;  // 1-based; 0 when no single line is to blame
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads scan-file bytes: code page 936, or UTF-8 when the bytes are valid UTF-8. Each line
// holds five fields separated by commas; a field between double quotes may hold commas, one
// written without quotes is trimmed. Empty lines are passed over.
ScanFileContent ReadScanFile(const QByteArray& bytes);

}  // namespace zelvarin

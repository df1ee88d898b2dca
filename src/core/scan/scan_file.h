#pragma once

#include "core/scan/scan_types.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace zelvarin {

// One scan-file line without its line end: the five fields, each between double quotes,
// joined by commas, written exactly as the row holds them (the marker on a silent row).
QString ScanFileLine(const ScanRow& row);

// The bytes of a scan file. A character the format cannot carry (a double quote or a line
// break, which it has no escape for, or one that code page 936 lacks) is written as "?", as
// the system's own code-page conversion does, and its row is listed in changedRows.
struct ScanFileBytes {
    QByteArray bytes;
    QVector<int> changedRows;  // 1-based, in list order
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Code page 936, one line per row, every line ended by CR LF (the last one too), no header.
// ReadScanFile reads the bytes back as the same rows, but for the characters written as "?".
ScanFileBytes EncodeScanFile(const QVector<ScanRow>& rows);

// What to tell the user about changedRows: which rows had characters written as "?".
// Empty when none had.
QString ScanFileChangeNote(const QVector<int>& changedRows);

// What a save did: an error (nothing written then) or a note, possibly empty, to show.
struct ScanFileSave {
    QString error;
    QString note;
    bool ok() const { return error.isEmpty(); }
};

// Writes the rows to path through a temporary file that replaces the old one only when
// complete.
ScanFileSave SaveScanFile(const QString& path, const QVector<ScanRow>& rows);

// What reading a scan file gave: every row, or an error naming the first bad line and no
// rows at all, so a broken file never leaves part of itself in the list.
struct ScanFileContent {
    QVector<ScanRow> rows;
    int errorLine = 0;  // 1-based; 0 when no single line is to blame
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads scan-file bytes: code page 936, or UTF-8 when the bytes start with a UTF-8 byte-order
// mark. Each line holds five fields separated by commas; a field between double quotes may
// hold commas, one written without quotes is trimmed of blanks. Empty lines are passed over.
// The whole file is checked before any row is given.
ScanFileContent ReadScanFile(const QByteArray& bytes);

// Reads the file at path; one that cannot be read is an error with no rows.
ScanFileContent LoadScanFile(const QString& path);

// A loaded row keeps the number it had in the file and shows the answering image when that
// number is there, the silent image when the first field is empty (whatever its MAC says).
inline bool ShowsAnsweringImage(const ScanRow& row) {
    return !row.number.isEmpty();
}

}  // namespace zelvarin

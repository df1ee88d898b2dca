#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace zelvarin {

// How a workbook cell's value turns into the text the import files.

// A whole number as an integer (13800138000, never 1.38E+10); any other number as the
// shortest text that reads back as the same double.
QString NumberText(double value);

QString BoolText(bool value);  // "TRUE" / "FALSE"

// What a number format shows a serial number as.
enum class NumberFormatKind { Number, Date, Time };

// Classifies a number format by its built-in id (0-163) or, for a custom one, by its code:
// day, month or year fields make a date; hours or seconds alone make a time.
NumberFormatKind ClassifyNumberFormat(int id, QStringView code);

// A date serial number (days since the workbook's epoch, time of day as the fraction) as
// "YYYY-MM-DD", with " HH:MM:SS" when the value carries a time of day; a time-only format
// below one day gives "HH:MM:SS". Empty when the serial lies outside 0001..9999 of the
// spreadsheet's calendar, so the caller shows the number instead.
std::optional<QString> SerialDateText(double serial, bool date1904, NumberFormatKind kind);

// Undoes the "_xHHHH_" escapes that spreadsheet XML uses for characters XML cannot carry.
QString DecodeXmlEscapes(const QString& text);

// The text with every literal "_xHHHH_" in it escaped ("_x005F_xHHHH_"), so that reading it
// back through DecodeXmlEscapes, or any spreadsheet program, gives the same text.
QString EscapeLiteralXmlEscapes(const QString& text);

// The most characters a spreadsheet cell holds; the workbook writer refuses longer text.
inline constexpr qsizetype kMaxCellChars = 32767;

// Characters as the workbook writer counts them: code points, a surrogate pair being one.
qsizetype CellCharCount(QStringView text);

// A cell's text as read from the file, escapes and all, is kept up to this length: enough to
// tell a cell too long, as each character takes at most two "_xHHHH_" escapes.
inline constexpr qsizetype kMaxRawCellChars = 14 * (kMaxCellChars + 1);

}  // namespace zelvarin

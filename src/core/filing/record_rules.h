#pragma once

#include <QString>

namespace zelvarin {

// The IP text rule of the record editor: four "."-separated parts, each at most three
// characters, a decimal number with an optional sign and blanks around it, no ",", and a
// value below 256. No lower bound is tested, so "192.168.-1.5" passes.
bool IsValidIpText(const QString& text);

// The MAC text rule: six "-"-separated parts of exactly two hexadecimal digits, either case.
bool IsValidMacText(const QString& text);
// The form a MAC text that passes is stored in: upper case.
QString NormalizedMacText(const QString& text);

// The text without the blanks (spaces) at either end; line breaks and tabs stay.
QString TrimBlanks(const QString& text);

}  // namespace zelvarin

#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zelvarin {

// Addresses and days typed for the program's own inputs (ignore rules, machines expected
// online, history, the monitor's further ranges) are taken in one form only, the one the
// program writes and compares them in: anything else is refused with the reason, never read
// leniently and kept in a form that later matches nothing. The specified range fields and
// record editor keep their own checks.

// Why text is not `fields` decimal fields 0-255 joined by ".", each written without leading
// zeros, blanks or anything else (four for an address, three for a range's prefix, one for a
// single octet); empty when it is.
QString DottedDecimalFault(const QString& text, int fields);

// Whether text is an IPv4 address in that form; *refusal says why not, as the user reads it:
// "IP地址格式不对：10.98.0.03（第4段“03”有前导零）".
bool IsCanonicalIpv4(const QString& text, QString* refusal);

// A day written YYYY-MM-DD that the calendar has; nullopt with *refusal otherwise.
std::optional<QDate> StrictDate(const QString& text, QString* refusal);

}  // namespace zelvarin

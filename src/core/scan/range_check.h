#pragma once

#include <QString>

#include <array>

namespace zelvarin {

// The five range fields: the first three octets, then the first and last fourth octet.
using RangeFields = std::array<QString, 5>;

struct RangeCheck {
    bool ok = false;
    QString message;  // the first failing check's message (title "错误")
    QString prefix;   // the three octets as typed, each followed by "."
    int first = 0;
    int last = 0;
};

RangeCheck CheckRange(const RangeFields& fields);

// The five fields from a prefix written "a.b.c" and the two ends: anything past the prefix's
// second dot stays in the third field, for the range check to judge.
RangeFields RangeFieldsFrom(const QString& prefix, const QString& first, const QString& last);

}  // namespace zelvarin

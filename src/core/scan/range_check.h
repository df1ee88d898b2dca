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

}  // namespace zelvarin

#pragma once

#include <QString>

#include <array>

namespace zelvarin {

// The five range fields: Text2, Text3, Text4 (first three octets), Text5 (first), Text6 (last).
using RangeFields = std::array<QString, 5>;

struct RangeCheck {
    bool ok = false;
    QString message;  // the first failing check's message (title "错误")
    QString prefix;   // "Text2.Text3.Text4." as typed
    int first = 0;
    int last = 0;
};

RangeCheck CheckRange(const RangeFields& fields);

}  // namespace zelvarin

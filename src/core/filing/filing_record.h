#pragma once

#include "core/filing/filing_schema.h"

#include <QString>
#include <QVector>

#include <array>

namespace zelvarin {

// One record of the filing table as plain values: its texts by stored column position
// (FilingColumns(): 0 ID, 1 IP地址, 2 MAC地址, ... 16 备注). A null field reads as empty text;
// the ID is the decimal text the filing list shows, empty for a record not filed yet.
struct FilingRecord {
    std::array<QString, kFilingColumnCount> values;

    const QString& id() const { return values[0]; }
    const QString& ip() const { return values[1]; }
    const QString& mac() const { return values[2]; }
};

// The stored positions of a record's texts, 1 to 16: all but the ID, which the table gives.
const QVector<int>& FilingDataColumns();

}  // namespace zelvarin

#pragma once

#include "core/scan/scan_types.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace zelvarin {

// Filing records as the database gives them: ID a number, texts, nulls. They hold what must
// stay text (a MAC, a numeric-looking phone number, a formula-like text) and CJK, several
// lines and empty values.
inline QVector<QVariantList> SampleRecords() {
    QVariantList first{qlonglong(7),
                       "192.168.0.12",
                       "00-0A-E4-20-53-57",
                       "301室",
                       "财务处",
                       "张三",
                       "12",
                       "PC-ZHANG",
                       "WORKGROUP",
                       "Windows 7",
                       "360杀毒 5.0",
                       "无",
                       "是",
                       "办公",
                       "李四",
                       "13800138000",
                       "第一行\n第二行更长一些"};
    QVariantList second{qlonglong(12), "192.168.0.13", "00:1a:2b:3c:4d:5e"};
    for (int i = 3; i < 17; ++i) second.append(QVariant());  // nulls
    second[5] = QString();                                   // an empty text
    second[13] = "=1+1";
    second[15] = "0105";
    return {first, second};
}

// The records as text, as the import reads them back.
inline QVector<QStringList> SampleRecordTexts() {
    QVector<QStringList> texts;
    for (const QVariantList& record : SampleRecords()) {
        QStringList row;
        for (const QVariant& v : record) row.append(v.isNull() ? QString() : v.toString());
        texts.append(row);
    }
    return texts;
}

inline QStringList ScanHeaders() {
    return {"序号", "IP地址", "MAC地址", "计算机名", "工作组"};
}

inline QVector<ScanRow> SampleScanRows() {
    return {
        {"1", "192.168.0.1", "00-0A-E4-20-53-57", "123", "WORKGROUP"},
        SilentRow("192.168.0.2"),  // silent row
        {"2", "192.168.0.3", "00-16-3E-00-00-01", "=A1", "工作组"},
    };
}

}  // namespace zelvarin

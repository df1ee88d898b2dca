#pragma once

#include <QString>

// The object names of the record editor's controls; tests find them by these names.
namespace zelvarin::names {

inline constexpr char kRecordEditor[] = "FormAddJF";  // 添加修改备案信息

// Box i holds stored column i + 1 (IP地址 first, 备注 last); its label sits beside it.
inline QString RecordBox(int i) {
    return QStringLiteral("Text1(%1)").arg(i);
}
inline QString RecordBoxLabel(int i) {
    return QStringLiteral("Label1(%1)").arg(i);
}

inline constexpr char kRecordSaveButton[] = "XPButton1(0)";  // 保存
inline constexpr char kRecordExitButton[] = "XPButton1(1)";  // 退出
inline constexpr char kRecordAddButton[] = "XPButton1(2)";   // 添加

}  // namespace zelvarin::names

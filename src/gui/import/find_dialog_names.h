#pragma once

// The object names of the find window (查找); tests find its controls by these names.
namespace zelvarin::names {

inline constexpr char kFindDialog[] = "FormCZ";           // 查找
inline constexpr char kFindText[] = "Combo1";             // the text to find
inline constexpr char kFindNextButton[] = "XPButton1";    // 查找下一个
inline constexpr char kFindCancelButton[] = "XPButton2";  // 取消
inline constexpr char kFindWholeCellCheck[] = "Check1";   // 全字匹配
inline constexpr char kFindCaseCheck[] = "Check2";        // 区分大小写

}  // namespace zelvarin::names

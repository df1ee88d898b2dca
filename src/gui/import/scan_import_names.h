#pragma once

// The object names of the window that files every scan row (导入扫描记录到备案表); tests
// find its controls by these names.
namespace zelvarin::names {

inline constexpr char kScanImportDialog[] = "FormDR";    // 导入扫描记录到备案表
inline constexpr char kScanImportStatus[] = "Label1";    // 状态
inline constexpr char kScanImportProgress[] = "ProBar";  // 0 to 100
inline constexpr char kScanImportByIp[] = "Check1(0)";   // 以IP为准
inline constexpr char kScanImportByMac[] = "Check1(1)";  // 以MAC为准
inline constexpr char kScanImportOptions[] = "Frame1";   // 导入选项
inline constexpr char kScanImportAsk[] = "OptAdd(0)";  // 当遇到IP或MAC相同记录时，询问处理方式
inline constexpr char kScanImportOverwrite[] = "OptAdd(1)";  // 不询问，全部以扫描记录覆盖备案表记录
inline constexpr char kScanImportSkip[] = "OptAdd(2)";  // 全跳过，如遇IP或MAC相同记录时，跳过此记录
inline constexpr char kScanImportRunButton[] = "CmdADD";      // 导入
inline constexpr char kScanImportCloseButton[] = "Cmdclose";  // 关闭

}  // namespace zelvarin::names

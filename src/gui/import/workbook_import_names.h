#pragma once

// The object names of the window that files records out of a workbook (从EXCEL导入备案记录);
// tests find its controls by these names.
namespace zelvarin::names {

inline constexpr char kWorkbookImportDialog[] = "FormEXCELDR";  // 从EXCEL导入备案记录
inline constexpr char kWorkbookFileHeading[] = "Label3(0)";     //  Excel文件 (*.xls;*.xlsx)
inline constexpr char kWorkbookFileBox[] = "txtExcelFile";      // the workbook's path, shown only
inline constexpr char kWorkbookBrowseButton[] = "cmdBrowseExcel";  // ...
inline constexpr char kWorkbookSheetHeading[] = "Label2";          // 选择工作表
inline constexpr char kWorkbookSheetList[] = "cmbSheets";          // the workbook's sheets
inline constexpr char kWorkbookCheckAll[] = "Check1";              // 全选
inline constexpr char kWorkbookInvertChecks[] = "Check2";          // 反选
inline constexpr char kWorkbookPreview[] = "ListView1";            // 行号 and the sheet's columns
inline constexpr char kWorkbookNotice[] = "Label4";  // 注意:必须是与备案表完全一致的EXCEL表格...
inline constexpr char kWorkbookOptions[] = "Frame1";  // 导入选项
inline constexpr char kWorkbookAsk[] = "OptAdd(0)";  // 当遇到IP或MAC相同记录时，询问处理方式
inline constexpr char kWorkbookOverwrite[] = "OptAdd(1)";  // 不询问，全部以EXCEL记录覆盖备案表记录
inline constexpr char kWorkbookSkip[] = "OptAdd(2)";  // 全跳过，如遇IP或MAC相同记录时，跳过此记录
inline constexpr char kWorkbookByIp[] = "Check3(0)";        // 以IP为准
inline constexpr char kWorkbookByMac[] = "Check3(1)";       // 以MAC为准
inline constexpr char kWorkbookStatus[] = "Label1";         // 状态
inline constexpr char kWorkbookProgress[] = "ProBar";       // 0 to 100
inline constexpr char kWorkbookRunButton[] = "CmdADD";      // 导入
inline constexpr char kWorkbookCloseButton[] = "Cmdclose";  // 关闭

}  // namespace zelvarin::names

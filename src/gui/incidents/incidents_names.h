#pragma once

// Object names of the incident window and its dialogs, for tests and style sheets; each line
// with the caption it carries.
namespace zelvarin::names {

inline constexpr char kIncidentsWindow[] = "IncidentsWindow";     // 事件
inline constexpr char kIncidentFilterCombo[] = "IncidentFilter";  // 未处理 / 已确认 / 全部
inline constexpr char kIncidentList[] = "IncidentList";
inline constexpr char kIncidentNoteEdit[] = "IncidentNote";          // 备注：
inline constexpr char kAcknowledgeButton[] = "IncidentAcknowledge";  // 确认
inline constexpr char kFileIncidentButton[] = "IncidentFile";        // 备案
inline constexpr char kIgnoreRuleButton[] = "IncidentIgnoreRule";    // 忽略规则...
inline constexpr char kHistoryButton[] = "IncidentHistory";          // 历史
inline constexpr char kChangesButton[] = "IncidentChanges";          // 变化
inline constexpr char kIncidentProblemLabel[] = "IncidentProblem";   // why nothing is recorded

inline constexpr char kIgnoreRuleDialog[] = "IgnoreRuleDialog";  // 忽略规则
inline constexpr char kIgnoreMatchCombo[] = "IgnoreMatch";  // MAC地址 / MAC前缀 / IP地址 / IP范围
inline constexpr char kIgnoreFirstEdit[] = "IgnoreFirst";
inline constexpr char kIgnoreLastEdit[] = "IgnoreLast";
inline constexpr char kIgnoreKindCheck[] = "IgnoreKindOnly";     // 仅限此类事件
inline constexpr char kIgnoreUntilCheck[] = "IgnoreUntilCheck";  // 有效期至
inline constexpr char kIgnoreUntilDate[] = "IgnoreUntil";
inline constexpr char kIgnoreNoteEdit[] = "IgnoreNote";

inline constexpr char kHistoryDialog[] = "HistoryDialog";  // 历史
inline constexpr char kMacHistoryList[] = "MacHistory";    // 此MAC地址用过的IP
inline constexpr char kIpHistoryList[] = "IpHistory";      // 此IP地址上出现过的MAC
inline constexpr char kChangesDialog[] = "ChangesDialog";  // 变化
inline constexpr char kChangesList[] = "ChangesList";

}  // namespace zelvarin::names

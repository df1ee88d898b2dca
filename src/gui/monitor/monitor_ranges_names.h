#pragma once

// Object names of the 监控范围 dialog, for tests and style sheets; each line with the caption
// it carries.
namespace zelvarin::names {

inline constexpr char kMonitorRangesDialog[] = "MonitorRangesDialog";  // 监控范围
inline constexpr char kMonitorRangesTable[] = "MonitorRangesTable";  // IP段 起始 结束 扫描方式
inline constexpr char kMonitorRangesAdd[] = "MonitorRangesAdd";      // 添加
inline constexpr char kMonitorRangesRemove[] = "MonitorRangesRemove";    // 删除
inline constexpr char kMonitorRangesButtons[] = "MonitorRangesButtons";  // 确定 / 取消

}  // namespace zelvarin::names

#pragma once

// The object names of the main window's controls, menu entries and timer: tests and
// screenshots find them by these names. One line per control, its caption beside it.
namespace zelvarin::names {

inline constexpr char kMainWindow[] = "Form1";  // Zelvarin
inline constexpr char kClientArea[] = "Form1Client";
inline constexpr char kMenuBar[] = "MenuBar";

// Scan area.
inline constexpr char kScanPanel[] = "Picture1";
inline constexpr char kRangeOctet1[] = "Text2";           // 192
inline constexpr char kRangeDot1[] = "Label3(0)";         // .
inline constexpr char kRangeOctet2[] = "Text3";           // 168
inline constexpr char kRangeDot2[] = "Label3(1)";         // .
inline constexpr char kRangeOctet3[] = "Text4";           // 0
inline constexpr char kRangeDot3[] = "Label3(2)";         // .
inline constexpr char kRangeFirst[] = "Text5";            // 1
inline constexpr char kRangeArrow[] = "Label2";           // -->
inline constexpr char kRangeLast[] = "Text6";             // 255
inline constexpr char kMethodFrame[] = "Frame1";          // 扫描方式
inline constexpr char kUdp137Radio[] = "Option1(3)";      // UDP 137(快)
inline constexpr char kArpRadio[] = "Option1(0)";         // ARP方式(中)
inline constexpr char kNetBiosRadio[] = "Option1(1)";     // NetBios API
inline constexpr char kShowSilentCheck[] = "Check1";      // 显示无响应IP
inline constexpr char kScanButton[] = "Command1";         // 扫描
inline constexpr char kStopButton[] = "Command2";         // 停止
inline constexpr char kCurrentAddressLabel[] = "Label4";  // 当前扫描IP：
inline constexpr char kPercentLabel[] = "Label7";         // the percentage during a scan
inline constexpr char kScanProgress[] = "ProgressBar1";
inline constexpr char kSummaryLabel[] = "Label5";  // the last scan's summary

// Lists, their frames and the splitter.
inline constexpr char kScanListFrame[] = "Shape1";
inline constexpr char kScanListTitle[] = "Label6(0)";  //  扫描结果
inline constexpr char kScanList[] = "ListView1";
inline constexpr char kFilingListFrame[] = "Shape2";
inline constexpr char kFilingListTitle[] = "Label6(1)";  //  备案情况
inline constexpr char kFilingList[] = "ListView2";
inline constexpr char kSplitter[] = "PicMove";
inline constexpr char kFindingsFrame[] = "Shape3";
inline constexpr char kMonitorPanel[] = "Picture2";
inline constexpr char kFindingsList[] = "ListView3";

// Monitor panel.
inline constexpr char kFiledCountLabel[] = "labDQJL";  // 已备案N 个IP
inline constexpr char kFiledMacOfIpCheck[] = "Check2";  // 以MAC为准 (each IP against its filed MAC)
inline constexpr char kFiledIpOfMacCheck[] = "Check3";  // 以IP为准 (each MAC against its filed IP)
inline constexpr char kCompareSelectedButton[] = "Command4";  // 比较选中项
inline constexpr char kCompareAllButton[] = "Command3";       // 手动全比较
inline constexpr char kClearBeforeCompareCheck[] = "Check5";  // 每次比较前清除原记录
inline constexpr char kAutoMonitorCheck[] = "Check4";         // 自动监视,每隔         分钟
inline constexpr char kIntervalCombo[] = "Combo1";            // 5 .. 120 (minutes)
inline constexpr char kAutostartCheck[] = "Check6";           // 开机自动运行
inline constexpr char kAboutButton[] = "Command5";            // 关于
inline constexpr char kMonitorTimer[] = "ArTimer";

// Status bar and its panels.
inline constexpr char kStatusBar[] = "StatusBar1";
inline constexpr char kHostPanel[] = "Panels(1)";   // 本机IP:... ;计算机名:...
inline constexpr char kTitlePanel[] = "Panels(2)";  // 局域网IP-MAC监视
inline constexpr char kDatePanel[] = "Panels(3)";
inline constexpr char kTimePanel[] = "Panels(4)";
// Not a control of its own design: shown while the database can only be read.
inline constexpr char kReadOnlyPanel[] = "ReadOnlyPanel";  // (只读)
// Ours as well, after the panels above: waiting or given-up alerts and what else comes.
inline constexpr char kStatusExtrasPanel[] = "StatusExtrasPanel";

// Menu 扫描.
inline constexpr char kScanMenu[] = "SMmenu";                // 扫描
inline constexpr char kSaveScanAction[] = "SMmenu3";         // 保存...
inline constexpr char kLoadScanAction[] = "SMmenu1";         // 载入...
inline constexpr char kScanMenuLine1[] = "smline";           // -
inline constexpr char kFindInScanAction[] = "SMmenu2";       // 在扫描列表中查找
inline constexpr char kClearScanAction[] = "SMmenu6";        // 清空列表
inline constexpr char kExportScanAction[] = "SMmenu7";       // 导出为EXCEL...
inline constexpr char kScanMenuLine2[] = "smline1";          // -
inline constexpr char kFileScanRowAction[] = "SMmenu4";      // 此记录转入备案表
inline constexpr char kFileAllScanRowsAction[] = "SMmenu5";  // 全部转入备案表
inline constexpr char kScanMenuLine3[] = "smline2";          // -
inline constexpr char kPatientScanAction[] = "SMmenu8";      // 耐心扫描(等待慢速主机)

// Menu 备案.
inline constexpr char kFilingMenu[] = "BAmenu";             // 备案
inline constexpr char kAddRecordAction[] = "BAmenu1";       // 添加
inline constexpr char kEditRecordAction[] = "BAmenu2";      // 修改
inline constexpr char kDeleteRecordAction[] = "BAmenu3";    // 删除此记录
inline constexpr char kFilingMenuLine1[] = "BAmenu14";      // -
inline constexpr char kCheckAllAction[] = "BAmenu15";       // 全选
inline constexpr char kCheckNoneAction[] = "BAmenu16";      // 全不选
inline constexpr char kInvertChecksAction[] = "BAmenu17";   // 反选
inline constexpr char kDeleteCheckedAction[] = "BAmenu18";  // 删除选中记录
inline constexpr char kFilingMenuLine2[] = "BAmenu4";       // -
inline constexpr char kFindInFilingAction[] = "BAmenu5";    // 在备案表中查找
inline constexpr char kPingAction[] = "BAmenu13";           // Ping 此IP
inline constexpr char kFilingMenuLine3[] = "BAmenu12";      // -
inline constexpr char kExportFilingAction[] = "BAmenu6";    // 导出EXCEL
inline constexpr char kImportWorkbookAction[] = "BAmenu7";  // EXCEL导入
inline constexpr char kFilingMenuLine4[] = "BAmenu8";       // -
inline constexpr char kBackupAction[] = "BAmenu9";          // 数据库备份
inline constexpr char kRestoreAction[] = "BAmenu10";        // 数据库恢复
inline constexpr char kCompactAction[] = "BAmenu11";        // 数据库压缩
// Entries of our own beyond the filing table's: the network's memory.
inline constexpr char kFilingMenuLine5[] = "FilingMemoryLine";     // -
inline constexpr char kExpectedOnlineAction[] = "ExpectedOnline";  // 应在线 (check entry)
// Which register: a file or a shared one on a PostgreSQL server.
inline constexpr char kDatabaseConnectionAction[] = "DatabaseConnection";  // 数据库连接...

// Menu 监视.
inline constexpr char kMonitorMenu[] = "JSmenu";                             // 监视
inline constexpr char kSaveFindingsMenu[] = "JSmenu1";                       // 另存为
inline constexpr char kSaveFindingsTextAction[] = "JSmenu12";                // 文本(*.TXT)
inline constexpr char kSaveFindingsHtmlAction[] = "JSmenu13";                // 网页(*.html)
inline constexpr char kPrintFindingsAction[] = "JSmenu2";                    // 打印
inline constexpr char kMonitorMenuLine1[] = "MonitorMemoryLine";             // -
inline constexpr char kIncidentsAction[] = "IncidentsAction";                // 事件...
inline constexpr char kReportConflictsAction[] = "ReportIpConflictsAction";  // 报告IP地址冲突
inline constexpr char kMonitorRangesAction[] = "MonitorRangesAction";        // 监控范围...
inline constexpr char kNotifySettingsAction[] = "NotifySettingsAction";      // 通知设置...

// Menu 系统: not in the menu bar; the notification icon pops it up.
inline constexpr char kTrayMenu[] = "SYSmemu";           // 系统
inline constexpr char kOpenWindowAction[] = "SYSmenu1";  // 打开主界面
inline constexpr char kTrayAboutAction[] = "SYSmenu2";   // 关于
inline constexpr char kTrayMenuLine[] = "SYSmenu3";      // -
inline constexpr char kExitAction[] = "SYSmenu4";        // 退出

}  // namespace zelvarin::names

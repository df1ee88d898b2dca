/*
 * Turns scan results into rows and a plan for the shared filing import. Each scan row fills only
 * the IP, MAC, computer-name and workgroup positions, and the plan writes just those four, so an
 * overwritten record keeps its other columns.
 */
#include "core/import/scan_row_import.h"

namespace zelvarin {

namespace {

constexpr int kIpPosition = 1;
constexpr int kMacPosition = 2;
constexpr int kComputerNamePosition = 7;
constexpr int kWorkgroupPosition = 8;

}  // namespace

const QVector<int>& ScanRowColumns() {
    static const QVector<int> columns = {kIpPosition, kMacPosition, kComputerNamePosition,
                                         kWorkgroupPosition};
    return columns;
}

QVector<ImportRow> ScanImportRows(const QVector<ScanRow>& rows) {
    QVector<ImportRow> out;
    out.reserve(rows.size());
    for (const ScanRow& scan : rows) {
        ImportRow row;
        row.values[kIpPosition] = scan.ip;
        row.values[kMacPosition] = MacColumnText(scan);
        row.values[kComputerNamePosition] = scan.computerName;
        row.values[kWorkgroupPosition] = scan.workgroup;
        // Before the append, out.size() is the number of rows already copied, so listRow runs 1,
        // 2, 3 in list order.
        row.listRow = int(out.size()) + 1;
        out << std::move(row);
    }
    return out;
}

ImportPlan ScanImportPlan(MatchKey key, DuplicateTreatment onDuplicate, int rowCount) {
    ImportPlan plan;
    plan.key = key;
    plan.onDuplicate = onDuplicate;
    plan.columns = ScanRowColumns();
    plan.listRowCount = rowCount;
    return plan;
}

QString TransferQuestionText(const QString& ip) {
    return QStringLiteral("备案表中有此IP地址“ ") + ip +
           QStringLiteral(
               " ”!您确定还要继续导入吗？\r\n"
               "点击“是”将覆盖备案记录,“否”将取消本次操作！");
}

}  // namespace zelvarin

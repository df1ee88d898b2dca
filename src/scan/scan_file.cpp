/*
 * Quotes each of the row's five fields and joins them with commas, in the order number, IP, MAC,
 * computer name, workgroup.
 */
#include "scan_file.h"

namespace zelvarin {

QString ScanFileLine(const ScanRow& row) {
    const QString fields[] = {row.number, row.ip, row.mac, row.computerName, row.workgroup};
    QString line;
    for (const QString& f : fields) {
        if (!line.isEmpty()) line += u',';
        line += u'"' + f + u'"';
    }
    return line;
}

}  // namespace zelvarin

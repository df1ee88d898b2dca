/*
 * Maps each printing failure number detected here to its Chinese description, and formats the
 * failure box text from the number and description.
 */
#include "core/export/print_failure.h"

namespace zelvarin {

PrintFailure MakePrintFailure(PrintErrorNumber number) {
    QString description;
    // A number outside the six enumerators falls through with an empty description but keeps its
    // number.
    switch (number) {
        case kPrintErrNoColumns:
            description = QStringLiteral("列表没有可打印的列(没有列，或各列宽度均为0)");
            break;
        case kPrintErrBadPage:
            description = QStringLiteral("打印机没有报告有效的页面大小或分辨率");
            break;
        case kPrintErrNoPrinter:
            description = QStringLiteral("没有安装默认打印机");
            break;
        case kPrintErrBeginFailed:
            description = QStringLiteral("无法开始打印文档");
            break;
        case kPrintErrNewPage:
            description = QStringLiteral("无法开始新的一页");
            break;
        case kPrintErrEndFailed:
            description = QStringLiteral("无法结束打印文档，文档没有送到打印机");
            break;
    }
    return {number, description};
}

QString PrintFailureMessage(const PrintFailure& failure) {
    // For 9403 the text ends with "Error Number: 9403", CR LF, then "Description:" followed
    // directly by the description, with no space.
    return QStringLiteral(
               "gPrintListView() failed with the following error:-\r\n\r\n"
               "Error Number: ") +
           QString::number(failure.number) + QStringLiteral("\r\nDescription:") +
           failure.description;
}

}  // namespace zelvarin

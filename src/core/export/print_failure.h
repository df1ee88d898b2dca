#pragma once

#include <QString>

namespace zelvarin {

// Why a list could not be printed: a number and a description, as the failure box shows them.
struct PrintFailure {
    int number = 0;
    QString description;
    bool operator==(const PrintFailure&) const = default;
};

// Numbers of the printing failures that Zelvarin detects itself.
enum PrintErrorNumber {
    kPrintErrNoColumns = 9401,    // no columns, or every column zero wide: nothing to scale to
    kPrintErrBadPage = 9402,      // the device reports no page area or no resolution
    kPrintErrNoPrinter = 9403,    // no default printer configured
    kPrintErrBeginFailed = 9404,  // the document could not be started
    kPrintErrNewPage = 9405,      // a further page could not be started
    kPrintErrEndFailed = 9406,    // the document could not be finished and sent
};

// The failure with its number and the description that belongs to it.
PrintFailure MakePrintFailure(PrintErrorNumber number);

// The failure box's text: the fixed first line, an empty line, the number, the description.
QString PrintFailureMessage(const PrintFailure& failure);

}  // namespace zelvarin

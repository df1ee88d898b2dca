#pragma once

#include <QString>

namespace zelvarin {

// Numbers of the export failures, shown with their description by the window.
enum ExportErrorNumber {
    kExportErrCannotWrite = 9201,  // the file or its folder cannot be written
    kExportErrLibrary = 9202,      // the workbook library failed
    kExportErrCellTooLong = 9203,  // a text longer than a spreadsheet cell holds
    kExportErrNoDatabase = 9204,   // the filing database file does not exist
};

// Outcome of an export step: done (path names the file), no records to export (the window
// says "没有记录！" and no file was made), or a failure with its number and description.
struct [[nodiscard]] ExportResult {
    enum class Status { Done, NoRecords, Failed };

    static ExportResult Failure(int number, const QString& description) {
        return {Status::Failed, number, description, {}};
    }

    Status status = Status::Done;
    int number = 0;
    QString description;
    QString path;

    explicit operator bool() const { return status == Status::Done; }
};

// What the window shows for an empty filing table.
inline QString NoRecordsMessage() {
    return QStringLiteral("没有记录！");
}

}  // namespace zelvarin

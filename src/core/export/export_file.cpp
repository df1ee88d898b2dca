/*
 * Creates a uniquely named .xlsx file in the temporary folder with QTemporaryFile and keeps it on
 * disk. It returns the file's path, or a kExportErrCannotWrite failure.
 */
#include "core/export/export_file.h"

#include <QDir>
#include <QTemporaryFile>

namespace zelvarin {

ExportResult NewExportFile(const QString& stem) {
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(stem + QStringLiteral("-XXXXXX.xlsx")));
    file.setAutoRemove(false);
    if (!file.open())
        return ExportResult::Failure(kExportErrCannotWrite,
                                     QStringLiteral("无法在临时文件夹“%1”中创建文件：%2")
                                         .arg(QDir::tempPath(), file.errorString()));
    ExportResult made;
    made.path = file.fileName();
    return made;
}

}  // namespace zelvarin

#pragma once

#include <QString>

// Texts that name another platform's machinery yet must stay character for character, each
// with the reason. Everything else says its role in its own words.
namespace zelvarin::kept {

// The message when the scan's sockets cannot be set up: administrators and their scripts
// (zelvarin-cli writes it to stderr) know the failure by this text.
inline const QString kSocketStartFailure = QStringLiteral("Winsock初始化出错");

// The HTML report's generator line: saved reports are compared byte for byte with earlier
// ones, and tools that collect them recognise the report by it.
inline const QString kHtmlReportGeneratorTag =
    QStringLiteral(R"(<meta name="GENERATEDBY" content=" [KVO] ADO Recordset Export Class ">)");

// The database keeps the file name "ipmac.mdb" although it holds SQLite: existing folders,
// backups and the administrators' habits name it so (see DatabaseFileName()).

}  // namespace zelvarin::kept

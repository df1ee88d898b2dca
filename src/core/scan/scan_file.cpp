#include "core/scan/scan_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <array>

namespace zelvarin {

namespace {

const char kCodePage936[] = "GBK";

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(QStringView text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text.at(from))) ++from;
    while (to > from && IsBlank(text.at(to - 1))) --to;
    return text.sliced(from, to - from).toString();
}

// Splits one line into its fields; false with the reason when the quotes do not pair up.
bool SplitFields(const QString& line, QStringList& fields, QString& why) {
    const qsizetype n = line.size();
    qsizetype i = 0;
    for (;;) {
        while (i < n && IsBlank(line.at(i))) ++i;
        if (i < n && line.at(i) == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            if (close < 0) {
                why = QStringLiteral("引号不成对");
                return false;
            }
            fields << line.mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < n && IsBlank(line.at(i))) ++i;
            // The format has no escape for a quote inside a field: such a line is refused.
            if (i < n && line.at(i) != u',') {
                why = QStringLiteral("引号后有多余字符");
                return false;
            }
        } else {
            qsizetype comma = line.indexOf(u',', i);
            if (comma < 0) comma = n;
            fields << TrimBlanks(QStringView(line).sliced(i, comma - i));
            i = comma;
        }
        if (i >= n) return true;
        ++i;  // past the comma; a comma at the end still opens an empty field
    }
}

QString LineError(int line, const QString& why) {
    return QStringLiteral("扫描文件第%1行: %2").arg(line).arg(why);
}

// Names of the five fields as the scan list heads its columns (the first has no header).
const std::array<QString, 5>& FieldNames() {
    static const std::array<QString, 5> names = {
        QStringLiteral("序号"), QStringLiteral("IP地址"), QStringLiteral("MAC地址"),
        QStringLiteral("计算机名称"), QStringLiteral("工作组")};
    return names;
}

std::array<const QString*, 5> FieldsOf(const ScanRow& row) {
    return {&row.number, &row.ip, &row.mac, &row.computerName, &row.workgroup};
}

QString RowRefused(int row, int field, const QString& why) {
    return QStringLiteral("第%1行的%2%3，扫描文件无法保存它。文件未保存。")
        .arg(row)
        .arg(FieldNames()[field], why);
}

// The first field of the row that the format cannot carry, with the reason; -1 if none.
int UnwritableField(const ScanRow& row, QString& why) {
    const auto fields = FieldsOf(row);
    for (int f = 0; f < 5; ++f) {
        for (QChar c : *fields[f]) {
            if (c == u'"') {
                why = QStringLiteral("含有双引号(\")");
                return f;
            }
            if (c == u'\r' || c == u'\n') {
                why = QStringLiteral("含有换行符");
                return f;
            }
        }
    }
    return -1;
}

int UnencodableField(const ScanRow& row) {
    const auto fields = FieldsOf(row);
    for (int f = 0; f < 5; ++f) {
        QStringEncoder encoder(kCodePage936, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(*fields[f]);  // converts only when assigned
        if (encoder.hasError()) return f;
    }
    return 0;
}

}  // namespace

QString ScanFileLine(const ScanRow& row) {
    QString line;
    for (const QString* f : FieldsOf(row)) {
        if (!line.isEmpty()) line += u',';
        line += u'"' + *f + u'"';
    }
    return line;
}

ScanFileBytes EncodeScanFile(const QVector<ScanRow>& rows) {
    ScanFileBytes out;
    QStringEncoder encoder(kCodePage936, QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) {
        out.error = QStringLiteral("无法写出代码页936的文本");
        return out;
    }
    for (int r = 0; r < rows.size(); ++r) {
        QString why;
        if (const int f = UnwritableField(rows[r], why); f >= 0)
            return {{}, r + 1, RowRefused(r + 1, f, why)};
        out.bytes += encoder.encode(ScanFileLine(rows[r]) + QStringLiteral("\r\n"));
        if (encoder.hasError()) {
            return {{},
                    r + 1,
                    RowRefused(r + 1, UnencodableField(rows[r]),
                               QStringLiteral("含有代码页936(GBK)中没有的字符"))};
        }
    }
    // The converter may stand in a near character for one it lacks without saying so: read
    // the bytes back, so that no file is written that loads as other rows.
    const ScanFileContent back = ReadScanFile(out.bytes);
    for (int r = 0; r < rows.size(); ++r) {
        if (!back.ok() || r >= back.rows.size() || back.rows[r] != rows[r]) {
            return {{},
                    r + 1,
                    QStringLiteral("第%1行保存后无法按原样读回，扫描文件无法保存它。文件未保存。")
                        .arg(r + 1)};
        }
    }
    return out;
}

QString SaveScanFile(const QString& path, const QVector<ScanRow>& rows) {
    const ScanFileBytes encoded = EncodeScanFile(rows);
    if (!encoded.ok()) return encoded.error;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(encoded.bytes) == encoded.bytes.size() &&
        file.commit())
        return {};
    const QString reason = file.errorString();
    file.cancelWriting();
    return QStringLiteral("无法保存扫描文件“%1”：%2").arg(path, reason);
}

ScanFileContent ReadScanFile(const QByteArray& bytes) {
    QByteArrayView rest(bytes);
    const bool isUtf8 = rest.startsWith("\xEF\xBB\xBF");
    if (isUtf8) rest = rest.sliced(3);
    // Stateless: a sequence cut off at the line end is an error instead of waiting for more.
    QStringDecoder decoder =
        isUtf8 ? QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
               : QStringDecoder(kCodePage936, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) return {{}, 0, QStringLiteral("无法读取代码页936的文本")};

    ScanFileContent out;
    int lineNo = 0;
    while (!rest.isEmpty()) {
        ++lineNo;
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView raw = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        if (raw.endsWith('\r')) raw.chop(1);

        // Trail bytes of code page 936 never take the values of CR or LF, so lines split
        // safely before decoding.
        decoder.resetState();
        const QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            const QString why = isUtf8 ? QStringLiteral("不是UTF-8文本")
                                       : QStringLiteral("不是代码页936(GBK)的文本");
            return {{}, lineNo, LineError(lineNo, why)};
        }
        if (TrimBlanks(line).isEmpty()) continue;

        QStringList fields;
        QString why;
        if (!SplitFields(line, fields, why)) return {{}, lineNo, LineError(lineNo, why)};
        if (fields.size() != 5) {
            return {{},
                    lineNo,
                    LineError(lineNo, QStringLiteral("有%1个字段,应为5个").arg(fields.size()))};
        }
        out.rows.append({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return out;
}

ScanFileContent LoadScanFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, 0, QStringLiteral("无法读取扫描文件“%1”：%2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, 0, QStringLiteral("无法读取扫描文件“%1”：%2").arg(path, file.errorString())};
    ScanFileContent content = ReadScanFile(bytes);
    if (!content.ok()) content.error = QStringLiteral("“%1”：").arg(path) + content.error;
    return content;
}

}  // namespace zelvarin

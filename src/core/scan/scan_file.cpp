#include "core/scan/scan_file.h"

#include <QStringDecoder>
#include <QStringList>

namespace zelvarin {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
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
            fields << line.mid(i, comma - i).trimmed();
            i = comma;
        }
        if (i >= n) return true;
        ++i;  // past the comma; a comma at the end still opens an empty field
    }
}

bool IsValidUtf8(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end is an error instead of waiting for more bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);  // decoding happens only on conversion
    return !utf8.hasError();
}

QString LineError(int line, const QString& why) {
    return QStringLiteral("扫描文件第%1行: %2").arg(line).arg(why);
}

}  // namespace

QString ScanFileLine(const ScanRow& row) {
    const QString fields[] = {row.number, row.ip, row.mac, row.computerName, row.workgroup};
    QString line;
    for (const QString& f : fields) {
        if (!line.isEmpty()) line += u',';
        line += u'"' + f + u'"';
    }
    return line;
}

ScanFileContent ReadScanFile(const QByteArray& bytes) {
    ScanFileContent out;
    const bool isUtf8 = IsValidUtf8(bytes);
    QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
    if (!isUtf8 && !gbk.isValid()) {
        out.error = QStringLiteral("无法读取代码页936的文本");
        return out;
    }
    QByteArrayView rest(bytes);
    if (isUtf8 && rest.startsWith("\xEF\xBB\xBF")) rest = rest.sliced(3);

    int lineNo = 0;
    while (!rest.isEmpty()) {
        ++lineNo;
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView raw = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        if (raw.endsWith('\r')) raw.chop(1);

        QString line;
        if (isUtf8) {
            line = QString::fromUtf8(raw);
        } else {
            // GBK trail bytes never take the values of CR or LF, so lines split safely.
            gbk.resetState();
            line = gbk.decode(raw);
            if (gbk.hasError())
                return {{}, lineNo, LineError(lineNo, QStringLiteral("不是GBK文本"))};
        }
        if (line.trimmed().isEmpty()) continue;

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

}  // namespace zelvarin

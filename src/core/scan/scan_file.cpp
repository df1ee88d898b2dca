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

// The columns as written: a silent row carries the marker in its MAC column.
std::array<QString, 5> ColumnsOf(const ScanRow& row) {
    return {row.number, row.ip, MacColumnText(row), row.computerName, row.workgroup};
}

// Code page 936 both ways, for telling which characters survive a write and a read.
class CodePage {
  public:
    CodePage()
        : encoder_(kCodePage936, QStringConverter::Flag::Stateless),
          decoder_(kCodePage936, QStringConverter::Flag::Stateless) {}
    bool isValid() const { return encoder_.isValid() && decoder_.isValid(); }

    // Whether the text encodes without error and decodes back to itself: the converter may
    // stand in a near character for one it lacks without saying so.
    bool Carries(QStringView text) {
        const QByteArray bytes = encoder_.encode(text);
        bool carried = !encoder_.hasError();
        if (carried) {
            const QString back = decoder_.decode(bytes);
            carried = !decoder_.hasError() && back == text;
        }
        // The converters keep an error once they had one: a failure takes new ones.
        if (!carried) *this = CodePage();
        return carried;
    }

    // The field with every character the file cannot carry replaced by "?"; true if any was.
    bool Carry(QString& field) {
        const bool plain = !field.contains(u'"') && !field.contains(u'\r') &&
                           !field.contains(u'\n') && Carries(field);
        if (plain) return false;
        QString out;
        out.reserve(field.size());
        for (qsizetype i = 0; i < field.size();) {
            const qsizetype n =
                field[i].isHighSurrogate() && i + 1 < field.size() && field[i + 1].isLowSurrogate()
                    ? 2
                    : 1;
            const QStringView c = QStringView(field).sliced(i, n);
            const bool unwritable = c == u"\"" || c == u"\r" || c == u"\n";
            out += unwritable || !Carries(c) ? QStringView(u"?") : c;
            i += n;
        }
        field = out;
        return true;
    }

  private:
    QStringEncoder encoder_;
    QStringDecoder decoder_;
};

}  // namespace

QString ScanFileChangeNote(const QVector<int>& changedRows) {
    if (changedRows.isEmpty()) return {};
    constexpr int kNamed = 20;
    QStringList named;
    for (int i = 0; i < changedRows.size() && i < kNamed; ++i)
        named << QString::number(changedRows[i]);
    QString rows = named.join(QStringLiteral("、"));
    if (changedRows.size() > kNamed) rows += QStringLiteral("等共%1").arg(changedRows.size());
    return QStringLiteral(
               "第%1行含有扫描文件无法保存的字符（双引号、换行符或代码页936(GBK)中"
               "没有的字符），这些字符已保存为“?”。")
        .arg(rows);
}

QString ScanFileLine(const ScanRow& row) {
    QString line;
    for (const QString& f : ColumnsOf(row)) {
        if (!line.isEmpty()) line += u',';
        line += u'"' + f + u'"';
    }
    return line;
}

ScanFileBytes EncodeScanFile(const QVector<ScanRow>& rows) {
    ScanFileBytes out;
    CodePage codePage;
    QStringEncoder encoder(kCodePage936, QStringConverter::Flag::Stateless);
    if (!codePage.isValid() || !encoder.isValid()) {
        out.error = QStringLiteral("无法写出代码页936的文本");
        return out;
    }
    QVector<ScanRow> written;
    written.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        std::array<QString, 5> columns = ColumnsOf(rows[r]);
        bool changed = false;
        for (QString& column : columns) changed = codePage.Carry(column) || changed;
        if (changed) out.changedRows << r + 1;
        const ScanRow row =
            ScanRowFromColumns(columns[0], columns[1], columns[2], columns[3], columns[4]);
        out.bytes += encoder.encode(ScanFileLine(row) + QStringLiteral("\r\n"));
        written << row;
    }
    // Every field now survives a write and a read; make sure of it before anything is saved.
    const ScanFileContent back = ReadScanFile(out.bytes);
    if (encoder.hasError() || !back.ok() || back.rows != written) {
        return {{}, {}, QStringLiteral("扫描文件保存后无法按原样读回，文件未保存。")};
    }
    return out;
}

ScanFileSave SaveScanFile(const QString& path, const QVector<ScanRow>& rows) {
    const ScanFileBytes encoded = EncodeScanFile(rows);
    if (!encoded.ok()) return {encoded.error, {}};
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(encoded.bytes) == encoded.bytes.size() &&
        file.commit())
        return {{}, ScanFileChangeNote(encoded.changedRows)};
    const QString reason = file.errorString();
    file.cancelWriting();
    return {QStringLiteral("无法保存扫描文件“%1”：%2").arg(path, reason), {}};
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
        out.rows.append(ScanRowFromColumns(fields[0], fields[1], fields[2], fields[3], fields[4]));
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

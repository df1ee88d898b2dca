/*
 * Builds, in memory, tiny workbook files whose declared sizes or unpacked contents far exceed
 * their own bytes, for feeding to the workbook readers. BiffWorkbook lays out a BIFF8 record
 * stream, and CompoundFile wraps any such stream as the one stream of a compound file. XlsxParts,
 * XlsxWorkbookPart and XlsxSheetPart give the named parts of an .xlsx package, and WriteZip writes
 * such parts to disk. The binary builders all write their numbers little-endian at fixed byte
 * positions through PutU16 and PutU32, into arrays already sized for them.
 */
#pragma once

// Small workbook files that declare or unpack to far more than they hold, built in code.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <zip.h>

#include <utility>

namespace zelvarin::testing {

// Writes v low byte first at at and at + 1; b must already hold at + 2 bytes, as nothing is
// appended.
inline void PutU16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Low half first, so 0x00012345 becomes the bytes 45 23 01 00.
inline void PutU32(QByteArray& b, qsizetype at, quint32 v) {
    PutU16(b, at, quint16(v & 0xFFFF));
    PutU16(b, at + 2, quint16(v >> 16));
}

// A record is a 4-byte head, type then body length, followed by the body; the length is cut to 16
// bits, so a body must stay under 65536 bytes.
inline QByteArray BiffRecord(quint16 type, const QByteArray& body) {
    QByteArray r(4, '\0');
    PutU16(r, 0, type);
    PutU16(r, 2, quint16(body.size()));
    return r + body;
}

// A BIFF8 workbook stream: sheets sheets, each with a dimensions record declaring rows x
// columns and no cell at all.
inline QByteArray BiffWorkbook(int sheets, quint32 rows, quint16 columns) {
    // Called with 0x0005 for the globals part and 0x0010 for each sheet; each result is 20 bytes,
    // the 4-byte head plus a 16-byte body.
    auto bof = [](quint16 kind) {
        QByteArray b(16, '\0');
        PutU16(b, 0, 0x0600);
        PutU16(b, 2, kind);
        return BiffRecord(0x0809, b);
    };
    const QByteArray eof = BiffRecord(0x000A, {});
    QVector<QByteArray> names;
    // globals is the byte length of the whole globals part: its bof and eof plus one 0x0085 record
    // per sheet of 4 + 8 + name bytes. For two sheets named S1 and S2: 20 + 4 + 14 + 14 = 52.
    qsizetype globals = bof(0x0005).size() + eof.size();
    for (int s = 0; s < sheets; ++s) {
        names << "S" + QByteArray::number(s + 1);
        globals += 4 + 8 + names.last().size();
    }
    // The row count goes as 32 bits at offset 4 and the column count as 16 bits at offset 10;
    // every other byte is zero and no cell record follows.
    QByteArray dimensions(14, '\0');
    PutU32(dimensions, 4, rows);
    PutU16(dimensions, 10, columns);
    // Every sheet is the same 42 bytes (20 + 18 + 4), so sheet s starts at globals + s * 42; in
    // the two-sheet example, the second at 52 + 42 = 94.
    const QByteArray sheet = bof(0x0010) + BiffRecord(0x0200, dimensions) + eof;

    QByteArray stream = bof(0x0005);
    for (int s = 0; s < sheets; ++s) {
        QByteArray entry(8, '\0');
        // The offset holds only because the sheets are appended straight after the globals eof, in
        // the same order as their entries.
        PutU32(entry, 0, quint32(globals + s * sheet.size()));
        entry[6] = char(names[s].size());
        stream += BiffRecord(0x0085, entry + names[s]);
    }
    stream += eof;
    for (int s = 0; s < sheets; ++s) stream += sheet;
    return stream;
}

// An OLE2 compound file of 512-byte sectors holding one stream named "Workbook", kept out of
// the mini stream: sector 0 the allocation table, sector 1 the directory, then the stream.
inline QByteArray CompoundFile(QByteArray stream) {
    constexpr qsizetype kSector = 512;
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // A stream under 4096 bytes is padded up to 4096, the same number written at header offset
    // 0x38, then rounded up to whole sectors: 5000 bytes become 10 sectors, 5120 bytes.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    const qsizetype streamSectors = (stream.size() + kSector - 1) / kSector;
    stream.append(QByteArray(streamSectors * kSector - stream.size(), '\0'));

    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    PutU16(header, 0x18, 0x3E);
    PutU16(header, 0x1A, 3);
    PutU16(header, 0x1C, 0xFFFE);
    PutU16(header, 0x1E, 9);
    PutU16(header, 0x20, 6);
    PutU32(header, 0x2C, 1);
    PutU32(header, 0x30, 1);
    PutU32(header, 0x38, 4096);
    PutU32(header, 0x3C, kEnd);
    PutU32(header, 0x44, kEnd);
    // Only the first of the 109 header slots is filled, with sector 0; all the others are kFree.
    for (int i = 0; i < 109; ++i) PutU32(header, 0x4C + 4 * i, i == 0 ? 0 : kFree);

    // One table sector of 128 entries: entry 0 holds kFatSector, entry 1 ends the one-sector
    // directory, and stream sector s + 2 chains to the next. For 3 stream sectors: 2→3, 3→4,
    // 4→kEnd.
    QByteArray fat(kSector, '\0');
    for (int i = 0; i < kSector / 4; ++i) PutU32(fat, 4 * i, kFree);
    PutU32(fat, 0, kFatSector);
    PutU32(fat, 4, kEnd);
    for (qsizetype s = 0; s < streamSectors; ++s)
        PutU32(fat, 4 * (2 + s), s + 1 < streamSectors ? quint32(3 + s) : kEnd);

    QByteArray directory(kSector, '\0');
    // Each entry is 128 bytes at n * 128: the UTF-16 name, its byte length counting a terminator
    // (0 when unnamed), the type, kFree at 0x44 and 0x48, then child, start sector and size.
    auto entry = [&](int n, const QString& name, char type, quint32 child, quint32 start,
                     quint32 size) {
        const qsizetype at = n * 128;
        for (int i = 0; i < name.size(); ++i) PutU16(directory, at + 2 * i, name[i].unicode());
        PutU16(directory, at + 0x40, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
        directory[at + 0x42] = type;
        directory[at + 0x43] = 1;
        PutU32(directory, at + 0x44, kFree);
        PutU32(directory, at + 0x48, kFree);
        PutU32(directory, at + 0x4C, child);
        PutU32(directory, at + 0x74, start);
        PutU32(directory, at + 0x78, size);
    };
    // The root's child is entry 1, the Workbook stream from sector 2 with its padded size; entries
    // 2 and 3 are empty slots filling out the directory sector.
    entry(0, QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(1, QStringLiteral("Workbook"), 2, kFree, 2, quint32(stream.size()));
    entry(2, QString(), 0, kFree, 0, 0);
    entry(3, QString(), 0, kFree, 0, 0);
    return header + fat + directory + stream;
}

// Writes a zip of the named parts, deflated, to path; false if libzip fails.
inline bool WriteZip(const QString& path, const QVector<std::pair<QString, QByteArray>>& parts) {
    int error = 0;
    // ZIP_TRUNCATE replaces whatever zip is already at path.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const auto& [name, bytes] : parts) {
        // With freep 0, libzip neither copies nor frees the bytes; it reads them at zip_close,
        // which happens while parts is still alive.
        zip_source_t* s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!s || zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add did not take is still the caller's, so it is freed here;
            // zip_discard then drops the archive so no file is written.
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
    }
    // libzip writes the archive only at zip_close, so a failure to write is reported here.
    return zip_close(z) == 0;
}

// The parts of a one-sheet .xlsx package around a workbook part and a worksheet part, with
// shared strings when given.
inline QVector<std::pair<QString, QByteArray>> XlsxParts(const QByteArray& workbook,
                                                         const QByteArray& sheet,
                                                         const QByteArray& sharedStrings = {}) {
    // rel is the prefix shared by the three relationship types: the package points at
    // xl/workbook.xml, and the workbook's rId1 at the worksheet and rId2 at sharedStrings.xml.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QVector<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
    // The shared strings part is added only when non-empty.
    if (!sharedStrings.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    return parts;
}

// A workbook part naming sheets; the first is "S" on rId1, the others have no content.
inline QByteArray XlsxWorkbookPart(const QByteArray& moreSheets = {}) {
    // The first sheet's r:id rId1 is the worksheet relationship in XlsxParts; moreSheets is placed
    // as given inside <sheets>.
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>" +
           moreSheets + "</sheets></workbook>";
}

// sheetData is placed as given between the sheetData tags, so callers write the row and cell XML
// themselves.
inline QByteArray XlsxSheetPart(const QByteArray& sheetData) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

}  // namespace zelvarin::testing

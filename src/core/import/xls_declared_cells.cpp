/*
 * Reads just enough of a compound file to find its workbook stream, then walks that stream's
 * records to count sheet entries and add up the cells that dimension records declare. CompoundFile
 * is opened once, which loads the allocation tables, the directory and the mini stream. ReadStream
 * then pulls one stream through the matching table. Every chain walk is bounded by the file's
 * size, so a damaged table ends in refusal rather than looping.
 */
#include "core/import/xls_declared_cells.h"

#include <QStringList>
#include <QVector>

namespace zelvarin {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kDirectoryEntrySize = 128;
constexpr qsizetype kHeaderFatEntries = 109;

constexpr quint16 kRecordBoundSheet = 0x0085;
constexpr quint16 kRecordDimensions = 0x0200;

// Reads little-endian. The quint8 casts stop a byte of 0x80 or more from sign-extending.
quint16 U16(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 U32(QByteArrayView b, qsizetype at) {
    return quint32(U16(b, at)) | quint32(U16(b, at + 2)) << 16;
}

// The sectors of an OLE2 compound file, enough to read one stream out of it. Every chain is
// followed only as far as the file has sectors, so a loop in the allocation table ends.
class CompoundFile {
  public:
    explicit CompoundFile(QByteArrayView file) : file_(file) {}

    // Reads the header, the allocation tables and the directory; false when damaged.
    bool Open() {
        if (file_.size() < kHeaderSize) return false;
        const quint16 shift = U16(file_, 0x1E);
        // The value at 0x1E is used as a shift, giving 512-byte sectors for 9 and 4,096-byte
        // sectors for 12. Any other shift, or any other value at 0x20, is refused.
        if ((shift != 9 && shift != 12) || U16(file_, 0x20) != 6) return false;
        sectorSize_ = qsizetype(1) << shift;
        // Counts whole sectors after the first one, including a partial last sector. For example,
        // 2,100 bytes with 512-byte sectors give (2100 + 511) / 512 − 1 = 4.
        sectorCount_ = (file_.size() + sectorSize_ - 1) / sectorSize_ - 1;
        miniCutoff_ = U32(file_, 0x38);

        QVector<quint32> fatSectors;
        const quint32 fatCount = U32(file_, 0x2C);
        if (fatCount > quint32(sectorCount_)) return false;
        // The header lists up to 109 table sectors itself. Any further ones come from the chained
        // sectors read below.
        for (qsizetype i = 0; i < kHeaderFatEntries && fatSectors.size() < qsizetype(fatCount); ++i)
            fatSectors << U32(file_, 0x4C + 4 * i);
        quint32 difat = U32(file_, 0x44);
        for (qsizetype hops = 0; fatSectors.size() < qsizetype(fatCount); ++hops) {
            if (hops >= sectorCount_ || difat >= quint32(sectorCount_)) return false;
            const QByteArrayView s = Sector(difat);
            // Each chained sector holds perSector sector numbers (127 with 512-byte sectors) and,
            // in its last four bytes, the next sector of the chain. hops is capped by the sector
            // count, so a chain that points back on itself still ends.
            const qsizetype perSector = sectorSize_ / 4 - 1;
            for (qsizetype i = 0; i < perSector && fatSectors.size() < qsizetype(fatCount); ++i)
                fatSectors << U32(s, 4 * i);
            difat = U32(s, 4 * perSector);
        }
        fat_.reserve(fatSectors.size() * (sectorSize_ / 4));
        for (quint32 sector : fatSectors) {
            if (sector >= quint32(sectorCount_)) return false;
            const QByteArrayView s = Sector(sector);
            for (qsizetype i = 0; i < sectorSize_ / 4; ++i) fat_ << U32(s, 4 * i);
        }

        if (!ReadChain(fat_, U32(file_, 0x30), &directory_) ||
            directory_.size() < kDirectoryEntrySize)
            return false;
        // The root entry's stream is the mini stream, which holds the small streams.
        const QByteArrayView root = QByteArrayView(directory_).first(kDirectoryEntrySize);
        QByteArray miniFatBytes;
        if (!ReadChain(fat_, U32(root, 0x74), &miniStream_) ||
            !ReadChain(fat_, U32(file_, 0x3C), &miniFatBytes))
            return false;
        for (qsizetype at = 0; at + 4 <= miniFatBytes.size(); at += 4)
            miniFat_ << U32(miniFatBytes, at);
        return true;
    }

    // The stream of the first directory entry with one of these names (matched without
    // regard to case); false when there is none or it cannot be read.
    bool ReadStream(const QStringList& names, QByteArray* out) {
        // Names are tried in the given order, so a Workbook stream wins over a Book stream
        // wherever each sits in the directory.
        for (const QString& wanted : names) {
            for (qsizetype at = 0; at + kDirectoryEntrySize <= directory_.size();
                 at += kDirectoryEntrySize) {
                const QByteArrayView entry =
                    QByteArrayView(directory_).sliced(at, kDirectoryEntrySize);
                // The length is in bytes and is capped at 64, which keeps the name inside the
                // entry. The loop below drops the last UTF-16 unit, so 10 bytes give 4 characters.
                const qsizetype nameBytes = qMin<qsizetype>(U16(entry, 0x40), 64);
                if (entry[0x42] != 2 || nameBytes < 2) continue;  // streams only
                QString name;
                for (qsizetype i = 0; i + 1 < nameBytes / 2; ++i) name += QChar(U16(entry, 2 * i));
                if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
                const quint32 start = U32(entry, 0x74);
                const quint32 size = U32(entry, 0x78);
                const bool ok =
                    size < miniCutoff_ ? ReadMiniChain(start, out) : ReadChain(fat_, start, out);
                // Chains come in whole sectors, so the result is cut back to the declared size. A
                // shorter result is left as it is.
                if (ok && out->size() > qsizetype(size)) out->truncate(size);
                return ok;
            }
        }
        return false;
    }

  private:
    QByteArrayView Sector(quint32 n) const {
        // Sector n begins one sector past the start of the file. The last sector is clipped to the
        // file's end.
        const qsizetype from = (qsizetype(n) + 1) * sectorSize_;
        return file_.sliced(from, qMin(sectorSize_, file_.size() - from));
    }

    bool ReadChain(const QVector<quint32>& table, quint32 start, QByteArray* out) const {
        out->clear();
        for (quint32 n = start; n != kEndOfChain; n = table[n]) {
            // The sector must exist and have a table entry. The output must also not already hold
            // as many bytes as the whole file, which ends any cycle.
            if (n >= quint32(sectorCount_) || n >= quint32(table.size()) ||
                out->size() >= sectorCount_ * sectorSize_)
                return false;
            out->append(Sector(n));
        }
        return true;
    }

    bool ReadMiniChain(quint32 start, QByteArray* out) const {
        constexpr qsizetype kMiniSector = 64;
        out->clear();
        for (quint32 n = start; n != kEndOfChain; n = miniFat_[n]) {
            const qsizetype from = qsizetype(n) * kMiniSector;
            // Mini sectors are 64-byte slices of the mini stream. The same three checks keep the
            // walk inside that stream and stop a cycle once the output reaches the stream's size.
            if (n >= quint32(miniFat_.size()) || from + kMiniSector > miniStream_.size() ||
                out->size() >= miniStream_.size())
                return false;
            out->append(miniStream_.constData() + from, kMiniSector);
        }
        return true;
    }

    QByteArrayView file_;
    qsizetype sectorSize_ = 512;
    qsizetype sectorCount_ = 0;
    quint32 miniCutoff_ = 4096;
    QVector<quint32> fat_;
    QVector<quint32> miniFat_;
    QByteArray directory_;
    QByteArray miniStream_;
};

}  // namespace

XlsDeclaredSize ReadXlsDeclaredSize(QByteArrayView file, const QString& path) {
    XlsDeclaredSize out;
    CompoundFile compound(file);
    QByteArray stream;
    if (!compound.Open() ||
        !compound.ReadStream({QStringLiteral("Workbook"), QStringLiteral("Book")}, &stream)) {
        out.status = BookStatus::Error(
            kBookErrDamaged,
            QStringLiteral("工作簿已损坏：“%1”中找不到可读的工作簿数据").arg(path));
        return out;
    }
    // Every record of every substream: a dimensions record anywhere is one FreeXL acts on.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = U16(stream, at);
        const qsizetype length = U16(stream, at + 2);
        const qsizetype body = at + 4;
        if (body + length > stream.size()) break;
        if (type == kRecordBoundSheet) {
            ++out.sheets;
        } else if (type == kRecordDimensions && length >= 14) {  // BIFF8: 32-bit rows
            out.cells += qint64(U32(stream, body + 4)) * U16(stream, body + 10);
        } else if (type == kRecordDimensions && length >= 10) {  // BIFF5
            out.cells += qint64(U16(stream, body + 2)) * U16(stream, body + 6);
        }
        at = body + length;
    }
    return out;
}

}  // namespace zelvarin

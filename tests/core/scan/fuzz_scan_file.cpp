// libFuzzer target for the scan-file reader and writer. Any bytes: either every row or an
// error and no row at all; rows that were read are written, and read back equal unless the
// writer had to put "?" for what the format cannot carry.
// Seeds: tests/core/scan/scan_file_seeds.
//   cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZELVARIN_FUZZ=ON ...
//   ./scan_file_fuzz corpus/ tests/core/scan/scan_file_seeds
#include "core/scan/scan_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "scan_file_fuzz: %s\n", what);
    std::abort();
}

// A field the format cannot carry: the writer must change it, and only it.
bool Unwritable(const zelvarin::ScanRow& row) {
    for (const QString* f : {&row.number, &row.ip, &row.mac, &row.computerName, &row.workgroup})
        for (QChar c : *f)
            if (c == u'"' || c == u'\r' || c == u'\n') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const zelvarin::ScanFileContent read = zelvarin::ReadScanFile(bytes);
    if (!read.ok()) {
        if (!read.rows.isEmpty()) Fail("rows next to an error");
        if (read.errorLine < 1) Fail("an error that names no line");
        return 0;
    }
    const zelvarin::ScanFileBytes written = zelvarin::EncodeScanFile(read.rows);
    if (!written.ok()) Fail("rows that were read cannot be written");
    const zelvarin::ScanFileContent back = zelvarin::ReadScanFile(written.bytes);
    if (!back.ok() || back.rows.size() != read.rows.size()) Fail("written rows do not read back");
    for (int r = 0; r < read.rows.size(); ++r) {
        const bool changed = written.changedRows.contains(r + 1);
        if (changed == (back.rows[r] == read.rows[r])) Fail("a changed row not listed, or listed");
        // Code page 936 text that was read must be writable again, unless a field holds what
        // the format has no room for. (A UTF-8 file may hold any character.)
        if (changed && !bytes.startsWith("\xEF\xBB\xBF") && !Unwritable(read.rows[r]))
            Fail("a code page 936 row that cannot be written back");
    }
    return 0;
}

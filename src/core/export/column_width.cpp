/*
 * Measures text in character cells for spreadsheet columns and turns that into a column width.
 * Each line is summed with wide characters counting as two, and the longest line wins. The width
 * then adds two cells of room, with a minimum and a cap.
 */
#include "core/export/column_width.h"

#include <algorithm>

namespace zelvarin {

namespace {

// East Asian wide and full-width ranges: CJK ideographs and symbols, kana, Hangul,
// full-width forms, the supplementary ideograph planes, and the common emoji blocks.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

int DisplayWidth(QStringView text) {
    int widest = 0, line = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined into one code point, so a supplementary ideograph counts 2
        // rather than as two units.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (c != u'\r') {
            line += IsWide(c) ? 2 : 1;
        }
    }
    return std::max(widest, line);
}

double FittingColumnWidth(int displayWidth) {
    // Examples: 0 gives 4, 10 gives 12, and 300 gives 255.
    return std::min(255.0, std::max(displayWidth, 2) + 2.0);
}

}  // namespace zelvarin

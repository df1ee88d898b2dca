#pragma once

#include <QStringView>

namespace zelvarin {

// Width of a text in character cells, for sizing spreadsheet columns: a CJK or other
// full-width character counts as two, and of several lines the longest counts.
int DisplayWidth(QStringView text);

// A spreadsheet column width (in characters of the default font) that fits a text of the
// given display width with a little room, within the spreadsheet's limit of 255.
double FittingColumnWidth(int displayWidth);

}  // namespace zelvarin

#pragma once

#include "core/import/import_loop.h"

#include <QString>

class QWidget;

namespace zelvarin {

// The Yes / No / Cancel question of the import windows about a filed duplicate (No is the
// default; closing the box counts as No).
DuplicateAnswer AskAboutDuplicate(QWidget* parent, const QString& condition);

}  // namespace zelvarin

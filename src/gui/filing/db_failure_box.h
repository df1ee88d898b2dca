#pragma once

#include "core/filing/db_result.h"
#include "gui/widgets/prompter.h"

namespace zelvarin {

// The filing commands catch no database failure of their own; where one ends a command,
// the user sees the "运行错误" box and the program carries on. A change refused because the
// database can only be read, one the server's role forbids, or one over someone else's
// change is no failure: its message stands alone. True when r succeeded.
inline bool ReportIfFailed(QWidget* parent, const DbResult& r) {
    if (r.number() == kDbErrReadOnly || r.number() == kDbErrNoPermission ||
        r.number() == kDbErrChangedElsewhere)
        CurrentPrompter().message(parent, r.description(), QStringLiteral("提示"),
                                  Prompter::Icon::Warning);
    else if (!r)
        ShowRunError(parent, r.number(), r.description());
    return r.ok();
}

}  // namespace zelvarin

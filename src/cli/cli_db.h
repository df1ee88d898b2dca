#pragma once

#include <QStringList>

#include <cstdio>

namespace zelvarin {

// zelvarin-cli db backup --db FILE          the backup beside FILE; prints its path
// zelvarin-cli db restore --db FILE --from BACKUP
// zelvarin-cli db compact --db FILE
// The same checks and steps as the 备案 menu; exit 0 done, 2 refused or failed.
int RunCliDb(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace zelvarin

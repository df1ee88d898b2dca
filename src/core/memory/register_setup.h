#pragma once

#include "core/filing/db_result.h"

#include <QString>
#include <QStringList>

namespace zelvarin {

// The tables of a register: the filing table and the program's own beside it.
const QStringList& RegisterTableNames();

// zelvarin-cli db init: makes the register's tables in the database at location (a file or a
// postgresql:// URI). A missing SQLite file is created; a database that is already a register
// is brought up to date; a server database holding other tables of the same names is refused
// and left as it is. *said: what was done, for the user.
DbResult InitRegister(const QString& location, QString* said);

}  // namespace zelvarin

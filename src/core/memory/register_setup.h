#pragma once

#include "core/filing/db_result.h"

#include <QString>
#include <QStringList>

namespace zelvarin {

// The tables of a register: the filing table and the program's own beside it. Everything that
// carries a register as a whole (copy, a server register's backup, the check that a target is
// empty) takes them from here; a table a later version adds belongs here too, and a test
// compares this list with the tables a fresh register holds on each engine.
const QStringList& RegisterTableNames();

// zelvarin-cli db init: makes the register's tables in the database at location (a file or a
// postgresql:// URI). A missing SQLite file is created; a database that is already a register
// is brought up to date; a server database holding other tables of the same names is refused
// and left as it is. *said: what was done, for the user.
DbResult InitRegister(const QString& location, QString* said);

}  // namespace zelvarin

// Not a test: tells how the filing database can be used by whoever runs it, for the tests
// that run it as an ordinary user. Prints one line:
// mode|path|OpenDB(Read) error number|OpenDB(Write) error number|records|problem text|
// in the per-user folder (0 or 1)
#include "core/filing/database.h"
#include "core/filing/filing_queries.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zelvarin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    if (argc > 1) SetDatabaseFolder(QString::fromLocal8Bit(argv[1]));
    const DatabaseState state = CurrentDatabaseState();
    const DbResult read = OpenDB(DbAccess::Read);
    int records = -1;
    if (read && OpenShared(AllRecords())) records = SharedRecordset().RecordCount();
    const DbResult write = OpenDB(DbAccess::Write);
    CloseDB();
    std::printf("%d|%s|%d|%d|%d|%s|%d\n", int(state.mode), state.path.toUtf8().constData(),
                read.number(), write.number(), records,
                state.problem.description().toUtf8().constData(), int(state.inUserFolder));
    return 0;
}

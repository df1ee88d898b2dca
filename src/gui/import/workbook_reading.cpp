#include "gui/import/workbook_reading.h"

#include "core/import/workbook_reader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace zelvarin {

void ReadWorkbookInBackground(WorkbookReading reading, QObject* receiver,
                              std::function<void(const WorkbookReading&)> done) {
    auto shared = std::make_shared<WorkbookReading>(std::move(reading));
    QPointer<QObject> guard(receiver);
    // The global pool is waited for when the application ends, so no read outlives it.
    QThreadPool::globalInstance()->start([shared, guard, done = std::move(done)] {
        WorkbookReading& r = *shared;
        if (r.listSheets) {
            r.book = ListSheets(r.path);
            r.sheetName = r.book ? r.book.sheetNames.value(0) : QString();
        }
        if ((!r.listSheets || r.book) && !r.sheetName.trimmed().isEmpty()) {
            r.sheet = ReadSheet(r.path, r.sheetName);
            r.sheetRead = true;
        }
        // Posted to the application object, which outlives the window: the guard is only
        // looked at on the window's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, guard, done] {
                if (guard) done(*shared);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace zelvarin

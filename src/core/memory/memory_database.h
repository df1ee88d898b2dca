#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"

#include <QString>

namespace zelvarin {

// A connection of its own on a filing database for recording what runs saw. It never creates
// the file, waits up to 5 s for another writer, and leaves the database as it was when it can
// only be read.
class MemoryConnection {
  public:
    MemoryConnection() = default;
    MemoryConnection(const MemoryConnection&) = delete;
    MemoryConnection& operator=(const MemoryConnection&) = delete;
    ~MemoryConnection();

    // Opens path (a file, or a postgresql:// URI) for recording: the file must exist and be
    // writable; the memory tables are created or brought up to date.
    DbResult openForRecording(const QString& path);
    // Opens path to read the memory only; a database without memory tables reads as empty.
    DbResult openForReading(const QString& path);
    void close();

    bool isOpen() const { return !name_.isEmpty(); }
    MemoryStore store() const;

  private:
    DbResult open(const QString& path, bool readOnly);
    DbResult openServer(const QString& uri, bool readOnly);
    QString name_;
};

// The sensor name recorded with runs and incidents: this machine's host name.
QString LocalSensorName();

}  // namespace zelvarin

#pragma once

#include "core/filing/db_result.h"
#include "core/filing/filing_engine.h"
#include "core/filing/filing_record.h"
#include "core/filing/recordset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace zelvarin {

// The filing table (备案表) as records: the one place that speaks SQL to it. Each call opens
// the engine for its own action and closes it before it returns; values are bound, never
// spliced into SQL. Lookups by address ignore case, as the table's users expect of
// "192.168.0.5" and "00-0a-e4-20-53-57" alike.
class FilingStore {
  public:
    explicit FilingStore(FilingEngine& engine) : engine_(engine) {}

    FilingEngine& engine() const { return engine_; }

    // Whether the table may be changed now: success, or the refusal (read-only database) or
    // failure a change would meet.
    DbResult checkWritable() const { return engine_.checkWritable(); }

    // Every record in ascending ID order.
    DbResult records(QVector<FilingRecord>& out) const;
    // The same with the ID, IP and MAC only (the other values empty): what a comparison
    // needs, read without the other fourteen columns of a large table.
    DbResult addresses(QVector<FilingRecord>& out) const;
    // The same, narrowed on the database to the rows a comparison of these scanned addresses
    // can find: those whose IP equals one of `ips` or whose MAC equals one of `macs` without
    // regard to ASCII case, and every row whose IP or MAC is not plain ASCII text (only the
    // comparison's own case rules can tell whether it matches). A comparison against these
    // rows finds what one against addresses() finds, without reading a large table whole.
    DbResult addressesMatching(const QStringList& ips, const QStringList& macs,
                               QVector<FilingRecord>& out) const;
    // The record with this ID; kDbErrNoCurrentRecord when the table no longer holds it.
    DbResult record(const QString& id, FilingRecord& out) const;
    // The records filed with this IP (MAC) address, as given but without regard to case.
    DbResult recordsByIp(const QString& ip, QVector<FilingRecord>& out) const;
    DbResult recordsByMac(const QString& mac, QVector<FilingRecord>& out) const;
    // Every record in the table's own order with its seventeen values as stored (the ID a
    // number, a null still null): the spreadsheet export writes them with their types.
    DbResult storedRows(QVector<QVariantList>& out) const;

    // Files a new record with values 1 to 16; its ID, as the table gave it, is written back.
    DbResult add(FilingRecord& record);
    // Writes values 1 to 16 over the record with record.id(); exactly that row or nothing.
    DbResult update(const FilingRecord& record);
    // The same, for a record the user loaded as `loaded`: refused, naming what changed
    // (kDbErrChangedElsewhere, kDbErrNoCurrentRecord), when someone else changed or deleted
    // it since; never written over silently.
    DbResult update(const FilingRecord& loaded, const FilingRecord& record);
    // Deletes the records with these IDs in order, each in a change of its own; the first
    // failure ends the run, and the records deleted before it stay deleted.
    DbResult remove(const QStringList& ids);

  private:
    friend class FilingSession;
    DbResult select(const SqlQuery& query, QVector<FilingRecord>& out) const;

    FilingEngine& engine_;
};

// Many changes on one open connection, in transactions the caller marks: the imports, which
// file rows in batches. Open for writing until close() or the end of its life.
class FilingSession {
  public:
    explicit FilingSession(FilingStore& store) : engine_(store.engine()) {}
    ~FilingSession() { close(); }
    FilingSession(const FilingSession&) = delete;
    FilingSession& operator=(const FilingSession&) = delete;

    DbResult open();
    void close();

    // BEGIN IMMEDIATE: the write lock is taken now, so another writer makes the batch wait
    // rather than fail half-way.
    DbResult begin();
    // COMMIT, or ROLLBACK when the commit fails.
    DbResult commit();

    // Looks up the records filed with this IP (MAC) address, ignoring case; *found tells
    // whether there is one. The first of them is the one overwriteFound() writes.
    DbResult findByIp(const QString& ip, bool* found);
    DbResult findByMac(const QString& mac, bool* found);
    // Writes the given stored positions (1 to 16) of values over the first record found, or
    // into a new record; the other columns keep what the record had (or the table's default).
    DbResult overwriteFound(const FilingRecord& values, const QVector<int>& columns);
    DbResult add(const FilingRecord& values, const QVector<int>& columns);

  private:
    DbResult find(const SqlQuery& query, bool* found);
    DbResult run(const QString& statement);
    DbResult write(const FilingRecord& values, const QVector<int>& columns);

    FilingEngine& engine_;
    bool open_ = false;
    Recordset found_;
};

// The store of the program's own database (SqliteFilingEngine): the windows and the
// commands that change the table use it unless given another.
FilingStore& ProgramFilingStore();

}  // namespace zelvarin

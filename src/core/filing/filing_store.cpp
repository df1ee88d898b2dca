#include "core/filing/filing_store.h"

#include "core/filing/filing_queries.h"
#include "core/filing/filing_schema.h"
#include "core/filing/located_engine.h"
#include "core/filing/sql_dialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zelvarin {

namespace {

// Fields are read by name, each name looked up once per result.
void ReadRecords(Recordset& rs, QVector<FilingRecord>& out) {
    QVector<int> fields;
    for (const QString& name : FilingColumns()) fields << rs.FieldIndex(name);
    out.reserve(out.size() + rs.RecordCount());
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        FilingRecord record;
        for (int i = 0; i < kFilingColumnCount; ++i) record.values[i] = rs.Value(fields[i]);
        out << std::move(record);
    }
}

DbResult SetValues(Recordset& rs, const FilingRecord& record, const QVector<int>& columns) {
    for (int position : columns) {
        if (position <= 0 || position >= kFilingColumnCount) continue;
        if (DbResult r = rs.SetValue(FilingColumns()[position], record.values[position]); !r)
            return r;
    }
    return {};
}

// Closes the engine when the action ends, however it ends.
class Action {
  public:
    explicit Action(FilingEngine& engine) : engine_(engine) {}
    ~Action() { engine_.close(); }
    DbResult open(DbAccess access) { return engine_.open(access); }
    DbResult query(const SqlQuery& query, Recordset& rs) {
        return rs.Open(query, engine_.connection());
    }

  private:
    FilingEngine& engine_;
};

}  // namespace

const QVector<int>& FilingDataColumns() {
    static const QVector<int> columns = [] {
        QVector<int> c;
        for (int i = 1; i < kFilingColumnCount; ++i) c << i;
        return c;
    }();
    return columns;
}

DbResult FilingStore::select(const SqlQuery& query, QVector<FilingRecord>& out) const {
    out.clear();
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Read); !r) return r;
    if (DbResult r = action.query(query, rs); !r) return r;
    ReadRecords(rs, out);
    return {};
}

DbResult FilingStore::records(QVector<FilingRecord>& out) const {
    return select(AllRecordsById(), out);
}

namespace {

const QString kAddressColumns =
    QStringLiteral("SELECT \"ID\", \"IP地址\", \"MAC地址\" FROM \"备案表\"");

// The ID, IP and MAC of the rows a statement reads (sorted on the first column).
DbResult ReadAddresses(FilingEngine& engine, const QString& sql, const QVariantList& values,
                       QVector<FilingRecord>& out) {
    out.clear();
    Action action(engine);
    if (DbResult r = action.open(DbAccess::Read); !r) return r;
    QSqlQuery q(engine.connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) return FromSqlError(q.lastError());
    for (qsizetype i = 0; i < values.size(); ++i) q.bindValue(int(i), values.at(i));
    if (!q.exec()) return FromSqlError(q.lastError());
    while (q.next()) {
        FilingRecord record;
        for (int i = 0; i < 3; ++i)
            if (!q.isNull(i)) record.values[i] = q.value(i).toString();
        out << std::move(record);
    }
    if (q.lastError().isValid()) return FromSqlError(q.lastError());
    return {};
}

// The rows whose IP or MAC equals a key (both keys JSON arrays of upper-cased texts) without
// regard to ASCII case, found through the two address indexes; then, in one pass over the
// table, those only the comparison's own case rules can judge: text that is not plain ASCII,
// numbers that tables of other tools keep in the columns (SQLite and the comparison may write
// them differently), and nulls where an empty text is a key, since a null reads as empty.
QString MatchingAddresses(SqlDialect dialect, bool emptyIp, bool emptyMac) {
    const QString ip = QStringLiteral("\"IP地址\""), mac = QStringLiteral("\"MAC地址\"");
    QString keyed, judged;
    if (dialect == SqlDialect::Postgres) {
        const QString equalsKey = QStringLiteral("upper(%1) = ANY(ARRAY(") +
                                  TextsOfBoundList(dialect) + QStringLiteral("))");
        keyed = equalsKey.arg(ip) + QStringLiteral(" OR ") + equalsKey.arg(mac);
        judged = ServerNonAsciiAddressCondition();  // as its partial index states it
    } else {
        const QString equalsKey =
            QStringLiteral("%1 COLLATE NOCASE IN (") + TextsOfBoundList(dialect) + u')';
        const QString notAscii = QStringLiteral(
            "typeof(%1) NOT IN ('text', 'null') OR length(CAST(%1 AS BLOB)) <> length(%1)");
        keyed = equalsKey.arg(ip) + QStringLiteral(" OR ") + equalsKey.arg(mac);
        judged = notAscii.arg(ip) + QStringLiteral(" OR ") + notAscii.arg(mac);
    }
    QString sql = kAddressColumns + QStringLiteral(" WHERE ") + keyed + QStringLiteral(" UNION ") +
                  kAddressColumns + QStringLiteral(" WHERE ") + judged;
    // Apart, so that the condition above stays the partial index's own.
    QStringList nulls;
    if (emptyIp) nulls << ip + QStringLiteral(" IS NULL");
    if (emptyMac) nulls << mac + QStringLiteral(" IS NULL");
    if (!nulls.isEmpty())
        sql += QStringLiteral(" UNION ") + kAddressColumns + QStringLiteral(" WHERE ") +
               nulls.join(QStringLiteral(" OR "));
    return sql + QStringLiteral(" ORDER BY 1");
}

}  // namespace

DbResult FilingStore::addresses(QVector<FilingRecord>& out) const {
    return ReadAddresses(engine_, kAddressColumns + QStringLiteral(" ORDER BY \"ID\""), {}, out);
}

DbResult FilingStore::addressesMatching(const QStringList& ips, const QStringList& macs,
                                        QVector<FilingRecord>& out) const {
    // The comparison upper-cases both sides; ASCII folds the same on the database.
    const auto keys = [](const QStringList& values) {
        QStringList upper;
        upper.reserve(values.size());
        for (const QString& v : values) upper << v.toUpper();
        upper.removeDuplicates();
        return upper;
    };
    const QStringList ipKeys = keys(ips), macKeys = keys(macs);
    const QString sql = MatchingAddresses(engine_.dialect(), ipKeys.contains(QString()),
                                          macKeys.contains(QString()));
    return ReadAddresses(engine_, sql, {BoundList(ipKeys), BoundList(macKeys)}, out);
}

DbResult FilingStore::record(const QString& id, FilingRecord& out) const {
    QVector<FilingRecord> found;
    if (DbResult r = select(RecordById(id), found); !r) return r;
    // The record went away since the caller saw it (another program changed the table).
    if (found.isEmpty())
        return DbResult::Error(kDbErrNoCurrentRecord, QStringLiteral("备案表中已没有ID为") + id +
                                                          QStringLiteral("的记录"));
    out = found.first();
    return {};
}

DbResult FilingStore::recordsByIp(const QString& ip, QVector<FilingRecord>& out) const {
    return select(RecordsByIp(ip, engine_.dialect()), out);
}

DbResult FilingStore::recordsByMac(const QString& mac, QVector<FilingRecord>& out) const {
    return select(RecordsByMac(mac, engine_.dialect()), out);
}

DbResult FilingStore::storedRows(QVector<QVariantList>& out) const {
    out.clear();
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Read); !r) return r;
    if (DbResult r = action.query(AllRecords(), rs); !r) return r;
    out.reserve(rs.RecordCount());
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QVariantList values;
        values.reserve(kFilingColumnCount);
        for (int i = 0; i < kFilingColumnCount; ++i) values << rs.StoredValue(i);
        out << std::move(values);
    }
    return {};
}

DbResult FilingStore::add(FilingRecord& record) {
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Write); !r) return r;
    // Only the columns are needed where a record is only added.
    if (DbResult r = action.query(NoRecords(), rs); !r) return r;
    rs.AddNew();
    if (DbResult r = SetValues(rs, record, FilingDataColumns()); !r) return r;
    if (DbResult r = rs.Update(); !r) return r;
    record.values[0] = rs.Value(FilingColumns()[0]);
    return {};
}

DbResult FilingStore::update(const FilingRecord& record) {
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Write); !r) return r;
    if (DbResult r = action.query(RecordById(record.id()), rs); !r) return r;
    if (DbResult r = SetValues(rs, record, FilingDataColumns()); !r) return r;
    return rs.Update();
}

namespace {

// The columns whose stored text differs between two readings of a record.
QStringList ChangedColumns(const FilingRecord& before, const FilingRecord& now) {
    QStringList names;
    for (int i : FilingDataColumns())
        if (before.values[i] != now.values[i]) names << FilingColumns()[i];
    return names;
}

DbResult ChangedElsewhere(const QString& id, const QStringList& columns) {
    return DbResult::Error(kDbErrChangedElsewhere,
                           QStringLiteral("ID为") + id +
                               QStringLiteral("的记录在打开后已被他人修改（") +
                               columns.join(QStringLiteral("、")) +
                               QStringLiteral("），本次修改未保存。请重新打开该记录后再修改。"));
}

DbResult GoneElsewhere(const QString& id) {
    return DbResult::Error(kDbErrNoCurrentRecord,
                           QStringLiteral("ID为") + id +
                               QStringLiteral("的记录在打开后已被他人删除，本次修改未保存。"));
}

}  // namespace

DbResult FilingStore::update(const FilingRecord& loaded, const FilingRecord& record) {
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Write); !r) return r;
    // Read, compare and write under one lock, so that no change slips in between.
    QSqlQuery tx(engine_.connection());
    if (!tx.exec(BeginWriting(engine_.dialect()))) return FromSqlError(tx.lastError());
    DbResult result = [&]() -> DbResult {
        if (DbResult r = action.query(RecordByIdForChange(record.id(), engine_.dialect()), rs); !r)
            return r;
        QVector<FilingRecord> now;
        ReadRecords(rs, now);
        if (now.isEmpty()) return GoneElsewhere(record.id());
        if (const QStringList changed = ChangedColumns(loaded, now.first()); !changed.isEmpty())
            return ChangedElsewhere(record.id(), changed);
        rs.MoveFirst();
        if (DbResult r = SetValues(rs, record, FilingDataColumns()); !r) return r;
        return rs.Update();
    }();
    if (!result) {
        (void)tx.exec(QStringLiteral("ROLLBACK"));
        return result;
    }
    if (!tx.exec(QStringLiteral("COMMIT"))) {
        result = FromSqlError(tx.lastError());
        (void)tx.exec(QStringLiteral("ROLLBACK"));
    }
    return result;
}

DbResult FilingStore::remove(const QStringList& ids) {
    if (ids.isEmpty()) return {};
    Recordset rs;
    Action action(engine_);
    if (DbResult r = action.open(DbAccess::Write); !r) return r;
    for (const QString& id : ids) {
        if (DbResult r = action.query(RecordById(id), rs); !r) return r;
        if (DbResult r = rs.Delete(); !r) return r;
    }
    return {};
}

DbResult FilingSession::open() {
    close();
    if (DbResult r = engine_.open(DbAccess::Write); !r) return r;
    open_ = true;
    return {};
}

void FilingSession::close() {
    found_.Close();
    if (!open_) return;
    open_ = false;
    engine_.close();
}

DbResult FilingSession::run(const QString& statement) {
    QSqlQuery q(engine_.connection());
    if (!q.exec(statement)) return FromSqlError(q.lastError());
    return {};
}

DbResult FilingSession::begin() {
    return run(BeginWriting(engine_.dialect()));
}

DbResult FilingSession::commit() {
    if (DbResult r = run(QStringLiteral("COMMIT")); !r) {
        (void)run(QStringLiteral("ROLLBACK"));
        return r;
    }
    return {};
}

DbResult FilingSession::find(const SqlQuery& query, bool* found) {
    *found = false;
    if (DbResult r = found_.Open(query, engine_.connection()); !r) return r;
    found_.MoveFirst();
    *found = !found_.Eof();
    return {};
}

DbResult FilingSession::findByIp(const QString& ip, bool* found) {
    return find(RecordsByIp(ip, engine_.dialect()), found);
}

DbResult FilingSession::findByMac(const QString& mac, bool* found) {
    return find(RecordsByMac(mac, engine_.dialect()), found);
}

DbResult FilingSession::write(const FilingRecord& values, const QVector<int>& columns) {
    if (DbResult r = SetValues(found_, values, columns); !r) return r;
    // On the server a failed statement spoils the whole transaction; a savepoint keeps the
    // rows written before it in the batch, as SQLite does by itself.
    if (engine_.dialect() != SqlDialect::Postgres) return found_.Update();
    if (DbResult r = run(QStringLiteral("SAVEPOINT zelvarin_row")); !r) return r;
    const DbResult written = found_.Update();
    (void)run(written ? QStringLiteral("RELEASE SAVEPOINT zelvarin_row")
                      : QStringLiteral("ROLLBACK TO SAVEPOINT zelvarin_row"));
    return written;
}

DbResult FilingSession::overwriteFound(const FilingRecord& values, const QVector<int>& columns) {
    // Only the first record the lookup gave is written.
    found_.MoveFirst();
    return write(values, columns);
}

DbResult FilingSession::add(const FilingRecord& values, const QVector<int>& columns) {
    if (!found_.IsOpen()) {
        if (DbResult r = found_.Open(NoRecords(), engine_.connection()); !r) return r;
    }
    found_.AddNew();
    return write(values, columns);
}

FilingStore& ProgramFilingStore() {
    static ProgramFilingEngine engine;
    static FilingStore store(engine);
    return store;
}

}  // namespace zelvarin

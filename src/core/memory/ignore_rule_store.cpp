/*
 * Stores the ignore rules and, when a rule is added, closes the open incidents it covers. Rules
 * are read in ID order, with their match kind stored by name. Adding a rule inserts it and closes
 * the incidents it covers inside one Transaction, which is committed only after both steps
 * succeed.
 */
#include "core/memory/ignore_rule_store.h"

#include "core/memory/memory_rules.h"
#include "core/memory/memory_sql.h"

#include <QDate>

namespace zelvarin {

namespace {

DbResult InsertRule(const QSqlDatabase& db, IgnoreRule& rule) {
    // InsertOne writes the new row's ID back into rule.id.
    return InsertOne(
        db,
        QStringLiteral("INSERT INTO ignore_rules (match, first, last, kind, until, "
                       "note) VALUES (?, ?, ?, ?, ?, ?)"),
        {IgnoreMatchName(rule.match), rule.first, rule.last, rule.kind, rule.until, rule.note},
        rule.id);
}

// What the rule covers from now on is no longer an open matter.
DbResult CloseCoveredIncidents(const QSqlDatabase& db, const IgnoreRule& rule) {
    QSqlQuery q(db);
    if (DbResult r = Prepare(q, QStringLiteral("SELECT id, kind, ip, mac FROM incidents WHERE "
                                               "state <> 'closed'"));
        !r)
        return r;
    if (DbResult r = Run(q, {}); !r) return r;
    // Matching is done in code by IgnoreRuleMatches, not in SQL, so every incident that is not
    // closed is read. The matching IDs are only collected here and closed after the read loop has
    // ended.
    QVector<qint64> matched;
    // The rule is judged as of today's date, taken once for the whole pass.
    const QDate today = QDate::currentDate();
    while (q.next())
        if (IgnoreRuleMatches(rule, q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), today))
            matched.append(q.value(0).toLongLong());
    for (qint64 id : matched)
        if (DbResult r = Once(db,
                              QStringLiteral("UPDATE incidents SET state = 'closed', reason = ? "
                                             "WHERE id = ?"),
                              {kClosedIgnored, id});
            !r)
            return r;
    return {};
}

}  // namespace

DbResult ReadIgnoreRules(const QSqlDatabase& db, QVector<IgnoreRule>& out) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, match, first, last, kind, until, note FROM "
                               "ignore_rules ORDER BY id")))
        return Failed(q);
    out.clear();
    while (q.next()) {
        IgnoreRule rule;
        rule.id = q.value(0).toLongLong();
        // A match name that IgnoreMatchFromName does not know is read as a MAC rule.
        rule.match = IgnoreMatchFromName(q.value(1).toString()).value_or(IgnoreMatch::Mac);
        rule.first = q.value(2).toString();
        rule.last = q.value(3).toString();
        rule.kind = q.value(4).toString();
        rule.until = q.value(5).toString();
        rule.note = q.value(6).toString();
        out.append(rule);
    }
    return {};
}

DbResult AddIgnoreRule(const QSqlDatabase& db, IgnoreRule& rule) {
    Transaction tx(db);
    if (DbResult r = tx.begun(); !r) return r;
    if (DbResult r = InsertRule(db, rule); !r) return r;
    if (DbResult r = CloseCoveredIncidents(db, rule); !r) return r;
    return tx.commit();
}

DbResult RemoveIgnoreRule(const QSqlDatabase& db, qint64 id) {
    qint64 affected = 0;
    if (DbResult r =
            Once(db, QStringLiteral("DELETE FROM ignore_rules WHERE id = ?"), {id}, &affected);
        !r)
        return r;
    // A delete that touched no rows means no rule had this ID, and it is reported as no current
    // record.
    if (affected == 0)
        return DbResult::Error(kDbErrNoCurrentRecord,
                               QStringLiteral("没有编号为 %1 的忽略规则").arg(id));
    return {};
}

}  // namespace zelvarin

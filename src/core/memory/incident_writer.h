#pragma once

#include "core/filing/db_result.h"
#include "core/memory/memory_store.h"
#include "core/memory/memory_types.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>

namespace zelvarin {

// One incident's identity as a single key.
QString Identity(const QString& kind, const QString& ip, const QString& mac);

// A finding as the incidents keep it.
struct Seen {
    QString kind, ip, mac, filed;
    QString identity() const { return Identity(kind, ip, mac); }
};

// The incident rules that one recording applies, over one open transaction.
class IncidentWriter {
  public:
    IncidentWriter(const QSqlDatabase& db, QDateTime at, QString sensor, RecordOutcome* outcome);

    DbResult prepare();

    bool ignored(const QString& kind, const QString& ip, const QString& mac) const;
    // A finding seen now: opens an incident, or counts it once more.
    DbResult raise(const QString& kind, const QString& ip, const QString& mac,
                   const QString& filed);
    // Findings seen now, a few statements for them all: the live incidents among them are
    // counted once more, the others opened. Every recorder hands them over in one order.
    DbResult raiseAll(const QVector<Seen>& findings);
    DbResult close(const QString& reason, const QString& kind, const QString& ip,
                   const QString& mac);
    // Live incidents not seen for a month are closed as gone.
    DbResult expire();

  private:
    // The findings no rule ignores, once each; those a rule ignores are closed.
    DbResult liveAmong(const QVector<Seen>& findings, QVector<Seen>& live);
    // Counts the live incidents among the findings once more; their identities go to `counted`.
    DbResult countAgain(const QVector<Seen>& findings, QSet<QString>& counted);
    DbResult lockInOrder(const QVector<QVariantList>& keys);
    // Opens incidents for the findings; the IDs of those opened, by identity.
    DbResult open(const QVector<Seen>& findings, QHash<QString, qint64>& opened);
    // Tells the outcome of the incidents opened; gives back those another recorder opened first.
    QVector<Seen> noteOpened(const QVector<Seen>& fresh, const QHash<QString, qint64>& opened);

    QSqlDatabase db_;
    QDateTime at_;
    QString sensor_;
    RecordOutcome* outcome_;
    QVector<IgnoreRule> rules_;
    QSqlQuery close_;
};

// What a comparison does to the incidents: its findings are raised, in the one order every
// recorder locks them in (their identities go to `found`); then what it compared without a
// finding has the incidents of the checks that ran corrected.
DbResult RaiseFindings(IncidentWriter& incidents, const QVector<Finding>& findings,
                       QSet<QString>& found);
DbResult CloseCorrected(const QSqlDatabase& db, IncidentWriter& incidents,
                        const ComparisonRecord& comparison, const QSet<QString>& found);

}  // namespace zelvarin

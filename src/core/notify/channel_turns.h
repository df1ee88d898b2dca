#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zelvarin {

// Whose turn it is in one pass over the outbox. The channels take turns, one attempt each, in
// the order their first entries came; a channel whose attempt failed is passed over for the
// rest of the pass; one that used up its share of the budget waits while another still has
// time of its own, and goes on once none has. So a relay that accepts and never answers costs
// one attempt of its own share, never the time of the other channels.
class ChannelTurns {
  public:
    // entries: (channel, entry ID) in the order they are due.
    ChannelTurns(const QList<QPair<QString, qint64>>& entries, int budgetSeconds);

    // The channel whose turn it is, or empty when the pass is over.
    QString next();
    // The next entry of that channel.
    qint64 take(const QString& channel);
    // Seconds an attempt may take: what it wants, but never past the end of the pass.
    int secondsLeft(int wanted) const;
    // What an attempt on a channel took, and whether it failed.
    void spent(const QString& channel, qint64 ms, bool failed);

  private:
    bool mayGo(const QString& channel, bool beyondShare) const;

    QDeadlineTimer deadline_;
    QStringList order_;
    QHash<QString, QQueue<qint64>> queues_;
    QHash<QString, qint64> usedMs_;
    QSet<QString> passedOver_;
    qint64 shareMs_ = 0;
    qsizetype cursor_ = 0;
};

}  // namespace zelvarin

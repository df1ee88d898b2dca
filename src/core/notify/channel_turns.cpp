/*
 * Decides which notification channel gets the next delivery attempt within one deadline. The
 * constructor puts entry IDs into one queue per channel, in the order each channel first appears,
 * and gives every channel an equal share of the budget. Callers loop on next, take, secondsLeft
 * and spent; spent records time used and failures, which next then consults.
 */
#include "core/notify/channel_turns.h"

namespace zelvarin {

ChannelTurns::ChannelTurns(const QList<QPair<QString, qint64>>& entries, int budgetSeconds)
    : deadline_(qint64(budgetSeconds) * 1000) {
    for (const auto& [channel, id] : entries) {
        if (!queues_.contains(channel)) order_.append(channel);
        queues_[channel].enqueue(id);
    }
    // A 60-second budget over three channels gives each a 20000 ms share; with no entries the
    // share stays 0.
    if (!order_.isEmpty()) shareMs_ = qint64(budgetSeconds) * 1000 / order_.size();
}

QString ChannelTurns::next() {
    if (deadline_.hasExpired()) return QString();
    // The first sweep lets only channels still within their share go; the second, reached when
    // none is left, lets any channel with entries go. The cursor then moves past the chosen
    // channel.
    for (bool beyondShare : {false, true})
        for (qsizetype i = 0; i < order_.size(); ++i) {
            const QString& channel = order_.at((cursor_ + i) % order_.size());
            if (!mayGo(channel, beyondShare)) continue;
            cursor_ = (cursor_ + i + 1) % order_.size();
            return channel;
        }
    return QString();
}

qint64 ChannelTurns::take(const QString& channel) {
    return queues_[channel].dequeue();
}

int ChannelTurns::secondsLeft(int wanted) const {
    // Rounds up and clamps to 1..wanted: 1500 ms left with 30 wanted gives 2.
    const qint64 left = (deadline_.remainingTime() + 999) / 1000;
    return int(qBound(qint64(1), left, qint64(wanted)));
}

void ChannelTurns::spent(const QString& channel, qint64 ms, bool failed) {
    usedMs_[channel] += ms;
    if (failed) passedOver_.insert(channel);
}

bool ChannelTurns::mayGo(const QString& channel, bool beyondShare) const {
    if (queues_.value(channel).isEmpty() || passedOver_.contains(channel)) return false;
    return beyondShare || usedMs_.value(channel) < shareMs_;
}

}  // namespace zelvarin

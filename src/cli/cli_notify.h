#pragma once

#include "core/memory/memory_store.h"

#include <QStringList>

#include <cstdio>

namespace zelvarin {

class CommandLine;

// zelvarin-cli notify test [--config FILE]
// zelvarin-cli notify flush --db FILE [--config FILE]
// zelvarin-cli notify digest --db FILE [--config FILE]
// zelvarin-cli notify retry --db FILE [ID...]
// Exit 0: nothing left in the outbox (retry: done); 1: messages wait or were given up; 2: an
// error (a refused secret file sends nothing, an unknown ID requeues nothing).
int RunCliNotify(const QStringList& args, std::FILE* out, std::FILE* err);

// The --config option of check and the notify commands.
void AddConfigOption(CommandLine& cl);
QString ConfigPath(const CommandLine& cl);

// Seconds a check spends delivering before it exits; what is left waits for the next run.
constexpr int kCheckDeliveryBudgetSeconds = 60;

// After a check recorded into the store's database: delivers what waits in the outbox and
// says on err what could not be sent. Never changes the check's exit code.
void DeliverAfterCheck(const MemoryStore& store, const QString& configPath, std::FILE* err);

}  // namespace zelvarin

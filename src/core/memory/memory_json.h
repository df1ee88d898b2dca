#pragma once

#include "core/memory/memory_types.h"

#include <QByteArray>

namespace zelvarin {

// One JSON object per line, UTF-8, times in ISO 8601 with their offset.
// {"id","kind","ip","mac","vendor","filed","state","reason","first_seen","last_seen","times_seen","note"}
QByteArray IncidentJson(const Incident& incident);
// {"ip","mac","name","workgroup","first_seen","last_seen","times_seen"}
QByteArray SightingJson(const Sighting& sighting);
// {"id","match","first","last","kind","until","note"}
QByteArray IgnoreRuleJson(const IgnoreRule& rule);

QString IsoTime(const QDateTime& at);
// Local time as people read it in lists: "yyyy-MM-dd HH:mm:ss".
QString ReadableTime(const QDateTime& at);

}  // namespace zelvarin

/*
 * Turns incidents, sightings and ignore rules into compact one-line JSON objects, with times
 * written by IsoTime and enum fields by the names from memory_rules. Each function builds a
 * QJsonObject and serialises it with QJsonDocument's Compact format, so no object spans more than
 * one line.
 */
#include "core/memory/memory_json.h"

#include "core/memory/memory_rules.h"
#include "core/vendors/mac_vendors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zelvarin {

QString IsoTime(const QDateTime& at) {
    // Moving the time to a fixed offset equal to its own offset makes Qt::ISODate write that
    // offset, such as "+08:00", after the time.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

QString ReadableTime(const QDateTime& at) {
    // The time is written in its own time spec, with no offset shown.
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray IncidentJson(const Incident& i) {
    // The vendor is looked up from the MAC each time the incident is written; it is not a field of
    // Incident.
    const QJsonObject o{{QStringLiteral("id"), i.id},
                        {QStringLiteral("kind"), i.kind},
                        {QStringLiteral("ip"), i.ip},
                        {QStringLiteral("mac"), i.mac},
                        {QStringLiteral("vendor"), SharedMacVendors().vendorOf(i.mac)},
                        {QStringLiteral("filed"), i.filed},
                        {QStringLiteral("state"), IncidentStateName(i.state)},
                        {QStringLiteral("reason"), i.reason},
                        {QStringLiteral("first_seen"), IsoTime(i.firstSeen)},
                        {QStringLiteral("last_seen"), IsoTime(i.lastSeen)},
                        {QStringLiteral("times_seen"), i.timesSeen},
                        {QStringLiteral("note"), i.note}};
    // Compact output keeps one object per line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray SightingJson(const Sighting& s) {
    const QJsonObject o{{QStringLiteral("ip"), s.ip},
                        {QStringLiteral("mac"), s.mac},
                        {QStringLiteral("name"), s.name},
                        {QStringLiteral("workgroup"), s.workgroup},
                        {QStringLiteral("first_seen"), IsoTime(s.firstSeen)},
                        {QStringLiteral("last_seen"), IsoTime(s.lastSeen)},
                        {QStringLiteral("times_seen"), s.timesSeen}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray IgnoreRuleJson(const IgnoreRule& r) {
    // The match type goes out by its text name, the one IgnoreMatchFromName reads back.
    const QJsonObject o{
        {QStringLiteral("id"), r.id},       {QStringLiteral("match"), IgnoreMatchName(r.match)},
        {QStringLiteral("first"), r.first}, {QStringLiteral("last"), r.last},
        {QStringLiteral("kind"), r.kind},   {QStringLiteral("until"), r.until},
        {QStringLiteral("note"), r.note}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace zelvarin

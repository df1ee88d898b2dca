#pragma once

#include "core/memory/memory_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

namespace zelvarin {

// What one notification says, before a channel shapes it.
struct AlertMessage {
    QString deliveryId;
    QString subject;
    QString text;     // the mail's plain-text body
    QByteArray json;  // the webhook's body; the command gets it with "delivery_id" added
};

// The outbox payload of an opened incident: the fields of `incidents --json` plus "sensor".
QByteArray IncidentPayload(const Incident& incident);
Incident IncidentFromPayload(const QByteArray& payload);
// The digest's payload: {"event":"digest","sensor","incidents":[...]}.
QByteArray DigestPayload(const QVector<Incident>& open, const QString& sensor);

// The finding's own text for an incident, as the findings list words it.
QString IncidentFindingText(const Incident& incident);

// earlierSightings: every sighting of the incident's MAC (one line each in the mail).
AlertMessage OpenedMessage(const QByteArray& payload, const QVector<Sighting>& macSightings,
                           const QString& deliveryId);
AlertMessage DigestMessage(const QByteArray& payload, const QString& deliveryId);
AlertMessage TestMessage(const QString& sensor, const QString& deliveryId);

// The command's standard input: the message JSON with "delivery_id".
QByteArray CommandInput(const AlertMessage& message);

// An RFC 5322 message in UTF-8: encoded subject, Message-ID from the delivery ID, base64 body.
QByteArray MailBytes(const AlertMessage& message, const QString& from, const QStringList& to,
                     const QDateTime& date);
// "sha256=" and the hex HMAC-SHA256 of body under secret.
QByteArray WebhookSignature(const QByteArray& body, const QByteArray& secret);

}  // namespace zelvarin

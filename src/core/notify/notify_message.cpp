/*
 * Turns incidents into the JSON payloads kept for delivery and into the messages each channel
 * sends. IncidentPayload and DigestPayload write compact JSON, and IncidentFromPayload reads an
 * incident back from it. OpenedMessage, DigestMessage and TestMessage each build an AlertMessage
 * whose subject and text are for people and whose JSON is the machine-readable body. MailBytes
 * renders an AlertMessage as an internet mail message with an encoded subject and a base64 body.
 * CommandInput adds the delivery id for a command, and WebhookSignature signs a body with
 * HMAC-SHA256.
 */
#include "core/notify/notify_message.h"

#include "core/memory/memory_json.h"
#include "core/monitor/comparison.h"
#include "core/vendors/mac_vendors.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace zelvarin {

namespace {

// Invalid or non-object JSON gives an empty object, so every field read from it falls back to an
// empty or zero value.
QJsonObject Object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// A missing or unparseable value gives an invalid QDateTime.
QDateTime TimeFrom(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

// Other kinds give an empty string, so the caller shows the raw kind instead.
QString KindText(const QString& kind) {
    if (kind == kExpectedHostDown) return QStringLiteral("应在线主机无响应");
    if (kind == kIpConflict) return QStringLiteral("IP地址冲突");
    return QString();
}

QString MakerOf(const QString& mac) {
    const QString maker = SharedMacVendors().vendorOf(mac);
    return maker.isEmpty() ? QStringLiteral("未知") : maker;
}

QString IncidentLines(const Incident& i) {
    QStringList lines{
        IncidentFindingText(i),
        QString(),
        QStringLiteral("类型：%1").arg(i.kind),
        QStringLiteral("IP地址：%1").arg(i.ip),
        QStringLiteral("MAC地址：%1").arg(i.mac),
        QStringLiteral("厂商：%1").arg(MakerOf(i.mac)),
        QStringLiteral("备案值：%1").arg(i.filed.isEmpty() ? QStringLiteral("无") : i.filed),
        QStringLiteral("首次发现：%1").arg(ReadableTime(i.firstSeen)),
        QStringLiteral("发现者：%1").arg(i.sensor)};
    return lines.join(u'\n');
}

QString Base64Lines(const QByteArray& bytes) {
    const QByteArray b64 = bytes.toBase64();
    QString out;
    // 76 base64 characters per line, each ended with CRLF: 100 bytes become 136 characters, on
    // lines of 76 and 60.
    for (qsizetype at = 0; at < b64.size(); at += 76)
        out += QString::fromLatin1(b64.mid(at, 76)) + QStringLiteral("\r\n");
    return out;
}

QString EncodedWord(const QString& text) {
    // Short encoded words, so that no header line grows past the limit.
    QStringList words;
    const QByteArray utf8 = text.toUtf8();
    qsizetype at = 0;
    while (at < utf8.size()) {
        // 39 bytes encode to 52 base64 characters, so each "=?UTF-8?B?...?=" word is 64 characters
        // long.
        qsizetype n = qMin<qsizetype>(39, utf8.size() - at);
        // Never split a UTF-8 sequence: back up to a lead byte.
        while (at + n < utf8.size() && (uchar(utf8.at(at + n)) & 0xC0) == 0x80) --n;
        words << QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(utf8.mid(at, n).toBase64()) +
                     QStringLiteral("?=");
        at += n;
    }
    // The words are joined by CRLF and a space, which folds the header onto continuation lines;
    // the whitespace between adjacent encoded words is dropped when decoding.
    return words.join(QStringLiteral("\r\n "));
}

}  // namespace

QByteArray IncidentPayload(const Incident& incident) {
    // Starts from IncidentJson's fields and adds the sensor, which IncidentFromPayload reads back.
    QJsonObject o = Object(IncidentJson(incident));
    o.insert(QStringLiteral("sensor"), incident.sensor);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Incident IncidentFromPayload(const QByteArray& payload) {
    const QJsonObject o = Object(payload);
    Incident i;
    // Fields missing from the payload read as 0, empty or an invalid time.
    i.id = o.value(QStringLiteral("id")).toInteger();
    i.kind = o.value(QStringLiteral("kind")).toString();
    i.ip = o.value(QStringLiteral("ip")).toString();
    i.mac = o.value(QStringLiteral("mac")).toString();
    i.filed = o.value(QStringLiteral("filed")).toString();
    i.firstSeen = TimeFrom(o.value(QStringLiteral("first_seen")));
    i.lastSeen = TimeFrom(o.value(QStringLiteral("last_seen")));
    i.timesSeen = o.value(QStringLiteral("times_seen")).toInteger();
    i.note = o.value(QStringLiteral("note")).toString();
    i.sensor = o.value(QStringLiteral("sensor")).toString();
    return i;
}

QByteArray DigestPayload(const QVector<Incident>& open, const QString& sensor) {
    QJsonArray list;
    // Each incident goes in as a nested object, not as a string.
    for (const Incident& i : open) list.append(Object(IncidentPayload(i)));
    const QJsonObject o{{QStringLiteral("event"), QStringLiteral("digest")},
                        {QStringLiteral("sensor"), sensor},
                        {QStringLiteral("incidents"), list}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString IncidentFindingText(const Incident& i) {
    // The four finding kinds have their own wording. Any other kind gives "label：ip（mac）", using
    // KindText's label or the raw kind.
    if (i.kind == QLatin1String("ip-filed-for-other"))
        return FindingIpFiledForOther(i.mac, i.ip, i.filed);
    if (i.kind == QLatin1String("ip-not-assigned")) return FindingIpNotAssigned(i.mac, i.ip);
    if (i.kind == QLatin1String("mac-filed-with-other"))
        return FindingMacFiledWithOther(i.mac, i.ip, i.filed);
    if (i.kind == QLatin1String("mac-not-filed")) return FindingMacNotFiled(i.mac, i.ip);
    const QString text = KindText(i.kind);
    return QStringLiteral("%1：%2（%3）").arg(text.isEmpty() ? i.kind : text, i.ip, i.mac);
}

AlertMessage OpenedMessage(const QByteArray& payload, const QVector<Sighting>& macSightings,
                           const QString& deliveryId) {
    const Incident i = IncidentFromPayload(payload);
    AlertMessage m;
    m.deliveryId = deliveryId;
    m.subject = QStringLiteral("[Zelvarin] ") + IncidentFindingText(i);
    QString text = IncidentLines(i) + QStringLiteral("\n\n此MAC地址的历次记录：\n");
    if (macSightings.isEmpty()) text += QStringLiteral("（无）\n");
    // One line per sighting. timesSeen gets its own arg() because it is an integer, while the
    // other six values are strings.
    for (const Sighting& s : macSightings)
        text += QStringLiteral("%1  %2  %3  %4  首次 %5  最近 %6  共 %7 次\n")
                    .arg(s.ip, s.mac, s.name, s.workgroup, ReadableTime(s.firstSeen),
                         ReadableTime(s.lastSeen))
                    .arg(s.timesSeen);
    m.text = text;
    m.json = payload;
    return m;
}

AlertMessage DigestMessage(const QByteArray& payload, const QString& deliveryId) {
    const QJsonObject o = Object(payload);
    const QJsonArray list = o.value(QStringLiteral("incidents")).toArray();
    AlertMessage m;
    m.deliveryId = deliveryId;
    // The count is the number of incidents in the payload, which can be 0.
    m.subject = QStringLiteral("[Zelvarin] 每日汇总：%1 个未处理事件").arg(list.size());
    QString text = QStringLiteral("%1 上未处理的事件共 %2 个。\n")
                       .arg(o.value(QStringLiteral("sensor")).toString())
                       .arg(list.size());
    for (const QJsonValue& v : list)
        text += QStringLiteral("\n") +
                IncidentLines(IncidentFromPayload(QJsonDocument(v.toObject()).toJson())) +
                QStringLiteral("\n");
    m.text = text;
    m.json = payload;
    return m;
}

AlertMessage TestMessage(const QString& sensor, const QString& deliveryId) {
    AlertMessage m;
    m.deliveryId = deliveryId;
    m.subject = QStringLiteral("[Zelvarin] 测试消息");
    m.text = QStringLiteral("这是 %1 发出的测试消息：通知设置可用。\n").arg(sensor);
    const QJsonObject o{{QStringLiteral("event"), QStringLiteral("test")},
                        {QStringLiteral("sensor"), sensor}};
    m.json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return m;
}

QByteArray CommandInput(const AlertMessage& message) {
    QJsonObject o = Object(message.json);
    o.insert(QStringLiteral("delivery_id"), message.deliveryId);
    // The trailing newline ends the line for a command that reads one line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray MailBytes(const AlertMessage& m, const QString& from, const QStringList& to,
                     const QDateTime& date) {
    // The Message-ID domain is the part of the From address after its last @; without an @, a
    // fixed name is used.
    const QString at = from.contains(u'@') ? from.section(u'@', -1) : QStringLiteral("zelvarin");
    QString mail;
    mail += QStringLiteral("From: ") + from + QStringLiteral("\r\n");
    mail += QStringLiteral("To: ") + to.join(QStringLiteral(", ")) + QStringLiteral("\r\n");
    mail += QStringLiteral("Subject: ") + EncodedWord(m.subject) + QStringLiteral("\r\n");
    // Offset in minutes: UTC+8 gives 480, written "+0800"; UTC−3:30 gives −210, written "−0330".
    const int offset = date.offsetFromUtc() / 60;
    // The C locale keeps day and month names in English, as mail dates require, whatever the
    // system language.
    mail += QStringLiteral("Date: ") +
            QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
            (offset < 0 ? u'-' : u'+') +
            QStringLiteral("%1%2\r\n")
                .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    mail += QStringLiteral("Message-ID: <") + m.deliveryId + u'@' + at + QStringLiteral(">\r\n");
    mail += QStringLiteral("X-Zelvarin-Delivery: ") + m.deliveryId + QStringLiteral("\r\n");
    mail += QStringLiteral("MIME-Version: 1.0\r\n");
    mail += QStringLiteral("Content-Type: text/plain; charset=UTF-8\r\n");
    mail += QStringLiteral("Content-Transfer-Encoding: base64\r\n\r\n");
    QString text = m.text;
    // Mail lines end in CRLF, and the newlines are converted before encoding so the decoded text
    // carries them.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    mail += Base64Lines(text.toUtf8());
    return mail.toUtf8();
}

QByteArray WebhookSignature(const QByteArray& body, const QByteArray& secret) {
    // The hex HMAC is prefixed with the algorithm name; a receiver recomputes it over the exact
    // body bytes.
    return "sha256=" +
           QMessageAuthenticationCode::hash(body, secret, QCryptographicHash::Sha256).toHex();
}

}  // namespace zelvarin

#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <optional>

namespace zelvarin {

// RFC 1002 4.2.17/4.2.18: NODE STATUS REQUEST for the wildcard name "*".
constexpr int kNbstatRequestSize = 50;
// The probe never takes more than this many bytes of a reply.
constexpr int kNbstatReceiveLimit = 500;

using MacBytes = std::array<std::uint8_t, 6>;

QByteArray NbstatRequest();

// One entry of a node-status name table.
struct NameEntry {
    QByteArray name;  // the 15 name bytes, space padded, code page 936
    std::uint8_t suffix = 0;
    bool group = false;
};

// A node-status reply as far as Zelvarin reads it.
struct NodeStatus {
    MacBytes unitId{};
    QVector<NameEntry> names;  // all N entries
};

// Decodes the received bytes (exactly `length` of them). No answer (nullopt) when
// N is 0 or the reply is too short to hold its own N names and the unit id.
std::optional<NodeStatus> DecodeNodeStatus(const char* data, qsizetype length);

// A name's 15 bytes, converted from code page 936, surrounding spaces removed.
QString DecodeNetBiosName(const QByteArray& name15);

// Names as the UDP 137 method reads them: only the first two count; a workgroup comes only
// from a group name with suffix 0x00; any unique name sets the computer name.
struct NetBiosNames {
    QString computerName;
    QString workgroup;
};
NetBiosNames Udp137Names(const QVector<NameEntry>& names);

// The adapter-status block of the NetBIOS method: MAC, name count and name entries.
struct AdapterStatus {
    MacBytes mac{};
    std::uint16_t nameCount = 0;
    QVector<NameEntry> names;
};
AdapterStatus ToAdapterStatus(const NodeStatus& reply);

// Names as the adapter-status method reads them: first two entries, suffix ignored,
// group bit → workgroup, otherwise computer name; a later entry overwrites.
NetBiosNames AdapterStatusNames(const AdapterStatus& status);

// "00-0A-E4-20-53-57"
QString MacText(const MacBytes& mac);

}  // namespace zelvarin

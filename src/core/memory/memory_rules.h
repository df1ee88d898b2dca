#pragma once

#include "core/memory/memory_types.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zelvarin {

// MAC text as the filing table writes it: six upper-case pairs joined by "-". Accepts either
// case and "-" or ":" between the pairs; nullopt for anything else.
std::optional<QString> NormalizedMac(const QString& text);
// An OUI prefix "XX-XX-XX" in either case, with "-" or ":"; nullopt otherwise.
std::optional<QString> NormalizedMacPrefix(const QString& text);
// A dotted IPv4 address with four decimal fields 0-255, as a number; nullopt otherwise.
// Lenient about leading zeros and blanks around: it compares addresses as scans wrote them.
// Typed addresses are checked by IsCanonicalIpv4() first.
std::optional<quint32> Ipv4Number(const QString& text);

// Whether the rule applies to an incident of this kind at this address on this day: the kind
// matches (or the rule takes every kind) and the day is not after the rule's last day.
bool IgnoreRuleMatches(const IgnoreRule& rule, const QString& kind, const QString& ip,
                       const QString& mac, const QDate& today);

// Checks and normalises a rule typed by a person: MACs in either case and with "-" or ":",
// addresses and the last day only in their one form (strict_input.h). The error text says
// what is wrong.
std::optional<IgnoreRule> CheckedIgnoreRule(IgnoreRule rule, QString& error);

std::optional<IgnoreMatch> IgnoreMatchFromName(const QString& name);
std::optional<ChangeKind> ChangeKindFromName(const QString& name);

// The incident kinds a person may name.
bool IsIncidentKind(const QString& kind);

}  // namespace zelvarin

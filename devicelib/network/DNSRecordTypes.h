#pragma once

#include <QtGlobal>

// DNS record types and the Internet class, as RFC 1035 and RFC 2782 number them.
namespace DNSRecordTypes {
constexpr quint16 TYPE_A = 1;
constexpr quint16 TYPE_PTR = 12;
constexpr quint16 TYPE_TXT = 16;
constexpr quint16 TYPE_SRV = 33;
constexpr quint16 CLASS_IN = 1;
} // namespace DNSRecordTypes

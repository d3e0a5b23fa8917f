// Whom the server counts a connection against: one IPv4 address, or the /64
// of an IPv6 one, since a single IPv6 host is commonly handed a whole /64 and
// could otherwise open its limit from each of its addresses. An IPv4 client
// reached through an IPv6 socket (::ffff:a.b.c.d) is that IPv4 address.
#pragma once

#include <sys/socket.h>

#include <string>

// The group as text: "127.0.0.2", "2001:db8:1:2::/64"; "unknown" for any
// other family.
std::string address_group(const sockaddr* address);

// The address as a log and the limits show it: IPv4 dotted (an IPv4-mapped
// IPv6 address too), IPv6 as inet_ntop writes it; "unknown" otherwise.
std::string address_text(const sockaddr* address);

// The group of an address written as text (the client's address as the
// server took it, a trusted proxy's X-Forwarded-For included): what the
// per-address limits count against. Text that is no address is its own group.
std::string address_group_of_text(const std::string& text);

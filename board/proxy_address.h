// Who a request is from when the board stands behind a reverse proxy: the
// peers it was told to trust (--trust-proxy, addresses or CIDR ranges), and
// from those alone the client named by X-Forwarded-For. Each proxy appends
// the address it was reached from, so the list is read from the right: the
// first address that is not a trusted proxy is the client; anything left of
// it was written by that client and is never believed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An address or a range of them: an IPv4 one is kept as IPv4-mapped IPv6,
// so one rule covers both.
struct address_range {
  uint8_t bytes[16] = {};
  int prefix = 128;  // leading bits that must match
};

// "ADDR[,ADDR...]", each an IPv4 or IPv6 address, optionally /PREFIX, into
// ranges; false with *why naming the entry that is not one. An empty text
// trusts no one.
bool parse_trusted_proxies(const std::string& text, std::vector<address_range>* ranges,
                           std::string* why);

// Whether the address (text as inet_ntop writes it, or as a proxy does) lies
// in one of the ranges.
bool address_trusted(const std::vector<address_range>& trusted, const std::string& address);

// The client's address for the limits and the log: the peer's own unless the
// peer is trusted and sent X-Forwarded-For (`forwarded`, every such header
// joined by commas in the order sent); then the right-most address of it
// that is not trusted. An entry that is no address stops the walk, as does
// the list's end: the last trusted address reached stands for the client.
// Written in one form (IPv4 dotted, IPv6 as inet_ntop writes it, an
// IPv4-mapped IPv6 address as IPv4), so two spellings count as one sender.
std::string forwarded_client(const std::vector<address_range>& trusted, const std::string& peer,
                             const std::string& forwarded);

/*
 * Brings every address to one 16-byte form, so that trusting a peer comes down to comparing
 * leading bits. parse_trusted_proxies turns the option's text into ranges, and address_trusted and
 * forwarded_client test addresses against them. forwarded_client walks the header from its right
 * end, replacing its answer with each entry it can read until one is not trusted.
 */
#include "board/proxy_address.h"

#include <arpa/inet.h>

#include <cstring>

#include "host/whole_number.h"

namespace {

// The most entries of X-Forwarded-For looked at, from the right: more
// proxies than this in a row are not a real chain.
constexpr int kMostHops = 32;

// The prefix is 96 bits long, which is why an IPv4 prefix length is raised by 96 when it is
// parsed.
const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool is_mapped(const uint8_t bytes[16]) { return std::memcmp(bytes, kMappedPrefix, 12) == 0; }

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A bare IPv4 or IPv6 address into 16 bytes (IPv4 mapped); false if not one.
bool address_bytes(const std::string& text, uint8_t bytes[16]) {
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    std::memcpy(bytes, kMappedPrefix, 12);
    std::memcpy(bytes + 12, &v4, 4);
    return true;
  }
  return inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// An entry of X-Forwarded-For as proxies write it: an address, [IPv6], or
// either with a port (IPv4:PORT, [IPv6]:PORT); false if none of those.
bool forwarded_bytes(const std::string& entry, uint8_t bytes[16]) {
  if (entry.size() > 64) return false;
  // Brackets hold IPv6 only, and what follows them must be nothing or a colon and digits. The port
  // is checked for form and then dropped.
  if (!entry.empty() && entry[0] == '[') {
    const size_t close = entry.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = entry.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || rest.size() < 2 ||
                          rest.find_first_not_of("0123456789", 1) != std::string::npos))
      return false;
    return inet_pton(AF_INET6, entry.substr(1, close - 1).c_str(), bytes) == 1;
  }
  // The whole entry is tried first, so that the colons of a bare IPv6 address such as ::1 are not
  // taken for a port's. After that a single colon can only part IPv4 from its port, and a second
  // one refuses the entry.
  if (address_bytes(entry, bytes)) return true;
  const size_t colon = entry.find(':');
  if (colon == std::string::npos || entry.find(':', colon + 1) != std::string::npos) return false;
  const std::string port = entry.substr(colon + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return false;
  in_addr v4{};
  if (inet_pton(AF_INET, entry.substr(0, colon).c_str(), &v4) != 1) return false;
  std::memcpy(bytes, kMappedPrefix, 12);
  std::memcpy(bytes + 12, &v4, 4);
  return true;
}

std::string address_text(const uint8_t bytes[16]) {
  char text[INET6_ADDRSTRLEN] = "";
  if (is_mapped(bytes))
    inet_ntop(AF_INET, bytes + 12, text, sizeof text);
  else
    inet_ntop(AF_INET6, bytes, text, sizeof text);
  return text;
}

bool in_range(const address_range& r, const uint8_t bytes[16]) {
  const int whole = r.prefix / 8, bits = r.prefix % 8;
  if (std::memcmp(r.bytes, bytes, static_cast<size_t>(whole)) != 0) return false;
  // With prefix 128 whole is 16, so this return also keeps the index below inside the array.
  if (bits == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xff << (8 - bits));
  return (r.bytes[whole] & mask) == (bytes[whole] & mask);
}

bool trusted_bytes(const std::vector<address_range>& trusted, const uint8_t bytes[16]) {
  for (const address_range& r : trusted)
    if (in_range(r, bytes)) return true;
  return false;
}

}  // namespace

bool parse_trusted_proxies(const std::string& text, std::vector<address_range>* ranges,
                           std::string* why) {
  ranges->clear();
  if (text.empty()) return true;
  size_t at = 0;
  for (;;) {
    const size_t comma = text.find(',', at);
    const std::string entry =
        trimmed(text.substr(at, comma == std::string::npos ? comma : comma - at));
    address_range r;
    const size_t slash = entry.find('/');
    const std::string address = entry.substr(0, slash);
    const bool v4 = address.find(':') == std::string::npos;
    // An empty entry is no address, so a doubled or trailing comma is refused here.
    if (!address_bytes(address, r.bytes)) {
      *why = "option --trust-proxy: '" + entry.substr(0, 80) +
             "' is not an IPv4 or IPv6 address, nor one with /PREFIX";
      return false;
    }
    if (slash != std::string::npos) {
      long prefix = 0;
      std::string wrong;
      if (!parse_whole(entry.substr(slash + 1), 0, v4 ? 32 : 128, &prefix, &wrong)) {
        *why = "option --trust-proxy: '" + entry.substr(0, 80) + "': the prefix " + wrong;
        return false;
      }
      r.prefix = static_cast<int>(prefix) + (v4 ? 96 : 0);
    }
    ranges->push_back(r);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

bool address_trusted(const std::vector<address_range>& trusted, const std::string& address) {
  uint8_t bytes[16];
  return address_bytes(address, bytes) && trusted_bytes(trusted, bytes);
}

std::string forwarded_client(const std::vector<address_range>& trusted, const std::string& peer,
                             const std::string& forwarded) {
  uint8_t bytes[16];
  // Unless the peer is trusted the header is not looked at, since anyone can write one.
  if (trusted.empty() || !address_bytes(peer, bytes) || !trusted_bytes(trusted, bytes)) return peer;
  std::string client = address_text(bytes);
  size_t end = forwarded.size();
  for (int hop = 0; hop < kMostHops && end > 0; ++hop) {
    const size_t comma = forwarded.rfind(',', end - 1);
    const size_t start = comma == std::string::npos ? 0 : comma + 1;
    const std::string entry = trimmed(forwarded.substr(start, end - start));
    if (!forwarded_bytes(entry, bytes)) break;
    client = address_text(bytes);
    if (!trusted_bytes(trusted, bytes)) break;
    if (comma == std::string::npos) break;
    end = comma;
  }
  return client;
}

/*
 * Reduces a socket address, or one already written as text, to a string that connections can be
 * counted under. IPv6 text is parsed back into a sockaddr and takes the same path as a socket's
 * address, so both come out spelled alike.
 */
#include "board/address_group.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

// The IPv4 address inside an IPv4-mapped IPv6 one; false if it is none.
bool mapped_ipv4(const sockaddr_in6& six, in_addr* four) {
  if (!IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) return false;
  // The IPv4 address is the last 4 of the 16 bytes, already in network order.
  std::memcpy(four, six.sin6_addr.s6_addr + 12, 4);
  return true;
}

std::string ipv4_text(const in_addr& four) {
  char text[INET_ADDRSTRLEN] = "unknown";
  inet_ntop(AF_INET, &four, text, sizeof text);
  return text;
}

}  // namespace

std::string address_text(const sockaddr* address) {
  if (!address) return "unknown";
  if (address->sa_family == AF_INET)
    return ipv4_text(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  if (address->sa_family != AF_INET6) return "unknown";
  const auto& six = *reinterpret_cast<const sockaddr_in6*>(address);
  in_addr four{};
  if (mapped_ipv4(six, &four)) return ipv4_text(four);
  char text[INET6_ADDRSTRLEN] = "unknown";
  inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
  return text;
}

std::string address_group(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET6) return address_text(address);
  const auto& six = *reinterpret_cast<const sockaddr_in6*>(address);
  in_addr four{};
  // Must come before the masking: mapped addresses all begin with 8 zero bytes and would share the
  // one group ::/64.
  if (mapped_ipv4(six, &four)) return ipv4_text(four);
  in6_addr prefix = six.sin6_addr;
  // Clears the low 64 bits: 2001:db8:1:2:3:4:5:6 becomes 2001:db8:1:2::.
  std::memset(prefix.s6_addr + 8, 0, 8);
  char text[INET6_ADDRSTRLEN] = "unknown";
  inet_ntop(AF_INET6, &prefix, text, sizeof text);
  return std::string(text) + "/64";
}

std::string address_group_of_text(const std::string& text) {
  sockaddr_in6 six{};
  // Dotted IPv4 fails to parse here and so returns unchanged.
  if (inet_pton(AF_INET6, text.c_str(), &six.sin6_addr) != 1) return text;
  // address_group goes by the family; left at zero, it would answer "unknown".
  six.sin6_family = AF_INET6;
  return address_group(reinterpret_cast<const sockaddr*>(&six));
}

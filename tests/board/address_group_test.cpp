// address_group: whom a connection counts against.
#include "board/address_group.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace {

// The text is tried as IPv4 first and as IPv6 only when that fails. Both pointers view the same
// zeroed storage, and the family set after the parse says which view holds. Text that is neither
// fails the test and leaves the family at zero.
sockaddr_storage address_of(const char* text) {
  sockaddr_storage s{};
  auto* four = reinterpret_cast<sockaddr_in*>(&s);
  auto* six = reinterpret_cast<sockaddr_in6*>(&s);
  if (inet_pton(AF_INET, text, &four->sin_addr) == 1) {
    four->sin_family = AF_INET;
  } else {
    EXPECT_EQ(inet_pton(AF_INET6, text, &six->sin6_addr), 1) << text;
    six->sin6_family = AF_INET6;
  }
  return s;
}

TEST(address_group, counts_ipv4_alone_and_ipv6_by_its_64) {
  struct row {
    const char* address;
    const char* group;
    const char* text;
  };
  const row rows[] = {
      {"127.0.0.2", "127.0.0.2", "127.0.0.2"},
      {"203.0.113.7", "203.0.113.7", "203.0.113.7"},
      {"::ffff:127.0.0.3", "127.0.0.3", "127.0.0.3"},  // IPv4 through an IPv6 socket
      {"2001:db8:1:2::1", "2001:db8:1:2::/64", "2001:db8:1:2::1"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64", "2001:db8:1:2:ffff:ffff:ffff:ffff"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1:3::1"},
      {"::1", "::/64", "::1"},
  };
  // Both socket address functions read the family through the generic sockaddr pointer. The third
  // check starts from the text alone and must reach the same group as the socket address does.
  for (const row& r : rows) {
    const sockaddr_storage s = address_of(r.address);
    EXPECT_EQ(address_group(reinterpret_cast<const sockaddr*>(&s)), r.group) << r.address;
    EXPECT_EQ(address_text(reinterpret_cast<const sockaddr*>(&s)), r.text) << r.address;
    EXPECT_EQ(address_group_of_text(r.address), r.group) << r.address << ", as text";
  }
  EXPECT_EQ(address_group_of_text("not an address"), "not an address");
  // Neither IPv4 nor IPv6: such a socket, like a null pointer, falls into the one group "unknown".
  sockaddr_storage unix_socket{};
  unix_socket.ss_family = AF_UNIX;
  EXPECT_EQ(address_group(reinterpret_cast<const sockaddr*>(&unix_socket)), "unknown");
  EXPECT_EQ(address_group(nullptr), "unknown");
}

}  // namespace

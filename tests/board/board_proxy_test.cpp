// Who a request is from behind a reverse proxy: the ranges --trust-proxy
// takes, and the client X-Forwarded-For names from a trusted peer alone,
// read from the right so nothing a client writes there is believed.
#include <gtest/gtest.h>

#include "board/proxy_address.h"

namespace {

std::vector<address_range> ranges(const std::string& text) {
  std::vector<address_range> r;
  std::string why;
  EXPECT_TRUE(parse_trusted_proxies(text, &r, &why)) << text << ": " << why;
  return r;
}

struct range_case {
  const char* option;
  const char* address;
  bool trusted;
};

TEST(board_proxy, ranges_the_option_trusts) {
  const range_case cases[] = {
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"10.0.0.0/8", "10.255.1.2", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"10.1.2.3/8", "10.9.9.9", true},  // host bits past the prefix do not matter
      {"192.0.2.128/25", "192.0.2.127", false},
      {"192.0.2.128/25", "192.0.2.200", true},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // an IPv4 range holds no IPv6 address
      {"::1", "::1", true},
      {"2001:db8::/32", "2001:db8:ffff::5", true},
      {"2001:db8::/33", "2001:db8:8000::5", false},
      {"127.0.0.1", "::ffff:127.0.0.1", true},  // the same address, IPv4-mapped
      {"::ffff:10.0.0.0/104", "10.3.3.3", true},
      {"127.0.0.2, 10.0.0.0/8 ,::1", "10.0.0.7", true},
      {"127.0.0.2, 10.0.0.0/8 ,::1", "::1", true},
      {"127.0.0.2, 10.0.0.0/8 ,::1", "127.0.0.1", false},
      {"", "127.0.0.1", false},
      {"127.0.0.1", "unknown", false},
  };
  for (const range_case& c : cases)
    EXPECT_EQ(address_trusted(ranges(c.option), c.address), c.trusted)
        << c.option << " and " << c.address;
}

struct bad_option_case {
  const char* option;
  const char* named;  // what the refusal names
};

TEST(board_proxy, options_that_are_no_ranges) {
  const bad_option_case cases[] = {
      {"proxy.example", "'proxy.example'"},  // names are not looked up
      {"10.0.0.0/33", "'10.0.0.0/33'"},
      {"::/129", "'::/129'"},
      {"10.0.0.0/", "'10.0.0.0/'"},
      {"10.0.0.0/-1", "'10.0.0.0/-1'"},
      {"10.0.0.0/8x", "'10.0.0.0/8x'"},
      {"127.0.0.1,", "''"},
      {"127.0.0.1,,::1", "''"},
      {"1.2.3", "'1.2.3'"},
      {"010.0.0.1", "'010.0.0.1'"},
  };
  for (const bad_option_case& c : cases) {
    std::vector<address_range> r;
    std::string why;
    EXPECT_FALSE(parse_trusted_proxies(c.option, &r, &why)) << c.option;
    EXPECT_NE(why.find("--trust-proxy"), std::string::npos) << why;
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
  }
}

struct forwarded_case {
  const char* trusted;
  const char* peer;
  const char* forwarded;  // every X-Forwarded-For header, joined by commas
  const char* client;
};

TEST(board_proxy, the_client_a_trusted_proxy_names) {
  const forwarded_case cases[] = {
      // Without the option, or from a peer not trusted, the header is nothing.
      {"", "127.0.0.1", "192.0.2.1", "127.0.0.1"},
      {"127.0.0.2", "127.0.0.1", "192.0.2.1", "127.0.0.1"},
      {"10.0.0.0/8", "192.0.2.50", "10.0.0.1", "192.0.2.50"},
      // One proxy: the address it appended.
      {"127.0.0.2", "127.0.0.2", "192.0.2.1", "192.0.2.1"},
      {"127.0.0.2", "127.0.0.2", " 192.0.2.1 ", "192.0.2.1"},
      // The client wrote its own header first: only the proxy's entry counts.
      {"127.0.0.2", "127.0.0.2", "198.51.100.7, 192.0.2.1", "192.0.2.1"},
      {"127.0.0.2", "127.0.0.2", "127.0.0.2, 192.0.2.1", "192.0.2.1"},
      // Proxies in a row: every trusted hop skipped, from the right.
      {"127.0.0.2,10.0.0.0/8", "127.0.0.2", "198.51.100.7, 192.0.2.1, 10.1.1.1, 10.2.2.2",
       "192.0.2.1"},
      // Two headers are one list, in the order sent.
      {"127.0.0.2,10.0.0.0/8", "127.0.0.2", "192.0.2.9,192.0.2.1,10.0.0.1", "192.0.2.1"},
      // No header from a trusted peer: the peer.
      {"127.0.0.2", "127.0.0.2", "", "127.0.0.2"},
      // Every entry trusted: the left-most one reached.
      {"127.0.0.2,10.0.0.0/8", "127.0.0.2", "10.0.0.1, 10.0.0.2", "10.0.0.1"},
      // An entry that is no address stops the walk at the last trusted one,
      // so that garbage never makes a sender new.
      {"127.0.0.2", "127.0.0.2", "192.0.2.1, unknown", "127.0.0.2"},
      {"127.0.0.2,10.0.0.0/8", "127.0.0.2", "192.0.2.1, junk, 10.0.0.3", "10.0.0.3"},
      {"127.0.0.2", "127.0.0.2", "192.0.2.1, ", "127.0.0.2"},
      {"127.0.0.2", "127.0.0.2", "1.2.3", "127.0.0.2"},
      {"127.0.0.2", "127.0.0.2", "192.0.2.1, 192.0.2.256", "127.0.0.2"},
      // Ports and brackets as some proxies write them.
      {"127.0.0.2", "127.0.0.2", "192.0.2.1:4711", "192.0.2.1"},
      {"127.0.0.2", "127.0.0.2", "[2001:db8::1]:4711", "2001:db8::1"},
      {"127.0.0.2", "127.0.0.2", "[2001:db8::1]", "2001:db8::1"},
      {"127.0.0.2", "127.0.0.2", "[2001:db8::1]x", "127.0.0.2"},
      {"127.0.0.2", "127.0.0.2", "192.0.2.1:", "127.0.0.2"},
      // One form for each address, so two spellings are one sender.
      {"127.0.0.2", "127.0.0.2", "2001:DB8:0:0::1", "2001:db8::1"},
      {"127.0.0.2", "127.0.0.2", "::ffff:192.0.2.1", "192.0.2.1"},
      {"::1", "::1", "192.0.2.1", "192.0.2.1"},
      {"127.0.0.1", "::ffff:127.0.0.1", "192.0.2.1", "192.0.2.1"},
  };
  for (const forwarded_case& c : cases)
    EXPECT_EQ(forwarded_client(ranges(c.trusted), c.peer, c.forwarded), c.client)
        << "trusting '" << c.trusted << "', from " << c.peer << ", X-Forwarded-For '" << c.forwarded
        << "'";
}

TEST(board_proxy, a_long_chain_is_read_only_so_far) {
  // Entries past the most hops looked at are not reached: the walk stops
  // at a trusted one, never at what the far end of a long header says.
  std::string forwarded = "192.0.2.1";
  for (int i = 0; i < 100; ++i) forwarded += ", 10.0.0." + std::to_string(i % 250 + 1);
  const std::string client =
      forwarded_client(ranges("127.0.0.2,10.0.0.0/8"), "127.0.0.2", forwarded);
  EXPECT_NE(client, "192.0.2.1");
  EXPECT_EQ(client.rfind("10.0.0.", 0), 0u) << client;
}

}  // namespace

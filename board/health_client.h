// vantrel-board health: a board's GET /api/health asked from outside, for
// what cannot make an HTTP check itself (a service manager's start, a
// deploy script, a monitor that runs commands). Exit status 0 when the
// board answers 200 (a lap would be committed now), 1 with the reason
// otherwise, always within the time given.
#pragma once

#include <string>

// The URL a board listening on ADDR:PORT is reached at from its own host:
// an address of every interface (0.0.0.0, [::]) is asked on loopback.
std::string board_url_of_listen(const std::string& listen);

// Asks the board at `url` for its health, again every half second until it
// answers 200 or `wait_seconds` pass (0: once, within kHealthAskSeconds);
// says what it found (on standard output when healthy, else on standard
// error through plat_message). 0 healthy, 1 not.
int health_command(const std::string& url, long wait_seconds);

// The longest one ask waits for its answer.
inline constexpr long kHealthAskSeconds = 5;

// The board under systemd (Type=notify): told READY=1 once the board
// listens, STOPPING=1 when it stops, and, when the unit asks for a watchdog
// (WatchdogSec=), WATCHDOG=1 each half of its time while the board answers
// its own GET /api/health on its own listener, 200 or 503 alike, with the
// answer as the unit's status (systemctl status). A board that no longer
// answers (its request threads all stuck) is restarted; one whose writes
// fail is not, since a restart cannot bring a database back and would stop
// the reads it still serves: a failing health is for the proxy and for a
// monitor, which see the 503. Outside systemd (no NOTIFY_SOCKET) it does
// nothing.
#pragma once

#include <string>

struct service_watch;

// Says READY=1 and starts the watchdog's thread if the unit wants one; `url`:
// where the board answers (board/health_client.h: board_url_of_listen).
// nullptr when there is nothing to watch (*why left empty), or with *why
// when the thread cannot start.
service_watch* service_watch_start(const std::string& url, std::string* why);
// Says STOPPING=1 and stops the thread; takes nullptr.
void service_watch_stop(service_watch* watch);

// The client thread's stop is never lost: started and stopped thousands of
// times, and again with the thread held between its check for work and its
// wait, the very moment a stop set without the thread's lock falls into.
// A stop that is lost fails the test after a while, and the thread is then
// woken by a question so that the test ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/board_link.h"
#include "tests/temp_folder.h"

namespace {

std::atomic<bool> g_hold{false};     // the pause holds the thread
std::atomic<bool> g_checked{false};  // the thread has checked, and is in the pause

void pause_before_wait() {
  if (!g_hold) return;
  g_checked = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Stops the link; false when the stop was lost (the thread still waited
// after `seconds`; it is woken then, so the link is stopped all the same).
bool stopped_in_time(board_link* link, int seconds) {
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    board_link_stop(link);
    done = true;
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool in_time = done;
  if (!in_time) board_link_ask_record(link, "");  // a job wakes it; the stop then ends it
  stopper.join();
  return in_time;
}

board_setup setup_in(const temp_folder& folder) {
  // No board answers on port 1 and the outbox is empty: the thread only waits.
  board_setup s{"http://127.0.0.1:1", "Ann", folder.path + "/ann.token", folder.path + "/outbox",
                ""};
  s.before_wait = pause_before_wait;
  return s;
}

TEST(board_link_stop, thousands_of_starts_and_stops_all_end) {
  temp_folder folder;
  g_hold = false;
  int lost = 0;
  for (int i = 0; i < 3000 && lost < 3; ++i)
    if (!stopped_in_time(board_link_start(setup_in(folder)), 10)) ++lost;
  EXPECT_EQ(lost, 0);
}

TEST(board_link_stop, a_stop_between_the_check_and_the_wait_is_not_lost) {
  temp_folder folder;
  g_hold = true;
  int lost = 0;
  for (int i = 0; i < 200 && lost < 3; ++i) {  // three lost are enough to know
    g_checked = false;
    board_link* link = board_link_start(setup_in(folder));
    while (!g_checked) std::this_thread::yield();  // the thread has looked, and not yet waits
    if (!stopped_in_time(link, 2)) ++lost;
  }
  g_hold = false;
  EXPECT_EQ(lost, 0) << "stops lost";
}

}  // namespace

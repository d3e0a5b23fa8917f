// The answers a server has given to table reads, kept in memory so that the
// next read of the same table is answered without the store: a track's
// tables (each limit and offset asked for) and the list of tracks. A lap
// committed on a track drops that track's tables and the list; the store
// says when (board_store::watch_changes), for this server's laps and, on
// PostgreSQL, for every other server's. While the store cannot say (its
// listening connection is away) nothing is kept or answered from here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

struct kept_answer {
  std::string body;
  std::string etag;
};

class table_memory {
 public:
  // At most this many bytes of answers at once (0: nothing is kept).
  explicit table_memory(size_t most_bytes) : most_bytes_(most_bytes) {}

  // Taken before the store is read for an answer: keep() refuses the answer
  // if any table was dropped since, as it may be older than the drop.
  uint64_t ticket() const { return generation_.load(); }
  bool find(const std::string& slot, kept_answer* answer) const;
  // Keeps the answer under `slot`, which begins with the track's key (or is
  // kTrackList), unless a drop came after the ticket.
  void keep(uint64_t ticket, const std::string& slot, const kept_answer& answer);
  // Drops a track's tables and the list of tracks; "" drops everything.
  void drop(const std::string& track);

  static constexpr const char* kTrackList = "*";

 private:
  size_t most_bytes_;
  mutable std::shared_mutex lock_;
  std::atomic<uint64_t> generation_{0};
  std::map<std::string, kept_answer> kept_;
  size_t bytes_ = 0;
};

// The slot of a track's table: its key, the limit and the offset.
std::string table_slot(const std::string& track, long limit, long offset);

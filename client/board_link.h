// The game's link to a board, on a thread of its own: the game's thread hands
// it laps and questions and takes its news, each without waiting, so no frame
// ever waits on the network.
//
// At the start the link registers the player's name if it has no token for
// it yet, sends the laps waiting in the outbox, then offers the best lap kept
// of each track that the board has not got; each new best lap goes into the
// outbox first and is sent from there, with any still waiting. A lap the
// board does not answer stays for the next lap or the next start.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct board_link;

// A best lap kept from before, proved on its track, to offer the board.
struct kept_offer {
  std::string track;  // the track's board key
  std::string keys;   // the lap's key script
  long frames = 0;    // the lap's, to look for it in the board's table
  std::string about;  // the track in words: "track 2 (Frozen Lake)", a picture's path
};

// The kept bests of every track in the folder, each proved, those that are
// not told in *lines (one each); stops early once *stop is set.
using kept_finder = std::vector<kept_offer> (*)(const std::string& folder,
                                                const std::atomic<bool>* stop,
                                                std::vector<std::string>* lines);

// A track as the board lists it (GET /api/tracks), with what the menu shows
// of it.
struct board_track {
  std::string key;         // the board's key of it
  std::string name;        // at most kMaxTrackName bytes
  int number = 0;          // a built-in track's number; 0: one of the board's own
  long record_frames = 0;  // the record's lap; 0: none
  std::string record_player;
  // Its targets, in frames (game/medals.h's medal_times): 0 each when the
  // board has none.
  long author = 0, gold = 0, silver = 0, bronze = 0;
  bool author_lap = false;  // the board serves its author lap
  // One of the board's own: its picture, fetched, checked to be the track of
  // its key and kept as a file in setup.tracks_folder; "": none could be.
  std::string picture;
};
inline constexpr size_t kMaxTrackName = 64;
// The most of the board's own tracks taken into the menu, and the largest
// picture of one kept: a 320 x 200 PCX, whose run-length code at its worst
// takes two bytes a pixel, with its header and palette.
inline constexpr size_t kMostBoardTracks = 200;
inline constexpr size_t kMaxTrackPicture = 2 * 64000 + 128 + 769;

// A lap the board handed over to race (the record, the next rank above the
// player, a board track's author lap) for the track of that key.
struct board_rival {
  std::string track;
  std::string keys;    // its key script; "": none (why says why)
  std::string player;  // whose lap it is
  long rank = 0;       // its rank on the table; 0: not on it (an author lap)
  std::string why;
};

struct board_setup {
  std::string board;       // the board's URL: http://host:port
  std::string player;      // the name to register and send as
  std::string token_file;  // the player's token's (client/board_account.h)
  std::string outbox;      // the outbox folder (client/outbox.h)
  std::string offered;     // the laps offered (client/board_account.h); "": none kept
  // Where the best laps are kept, and what finds them there, called once
  // on the link's thread at the start: each one the board's table lacks is
  // offered (once, by `offered`, while the board cannot be asked). nullptr:
  // none offered.
  std::string kept_folder{};
  kept_finder find_kept = nullptr;
  // Where the pictures of the board's own tracks are kept ("": they are not
  // fetched), what tells a track's key from other words, and what gives the
  // key of a picture's track (its bytes; "" when it is none); nullptr: none fetched.
  std::string tracks_folder{};
  bool (*is_track_key)(const std::string& word) = nullptr;
  std::string (*picture_key)(const std::string& bytes) = nullptr;
  // Called by the thread, holding its lock, each time it has checked for
  // work and is about to wait for some: a test's pause, to widen the moment
  // a stop must not be lost in. nullptr in the game.
  void (*before_wait)() = nullptr;
};

// What the link has to tell the game since it last asked.
struct board_news {
  std::vector<std::string> lines;  // for stderr, one line each
  std::string rank;                // "Rank 4 of 37" for the latest lap sent this run; "": none
  std::string rank_track;          // the board key of the track the rank is on
  // The board's state for the screen, a few words ("Rank 4 of 37", "the
  // board does not answer: the lap waits (1)", "the board refused the lap:
  // ..."); "": nothing new.
  std::string shown;
  bool record = false;  // the track's record came: its keys, its player's name
  std::string record_keys, record_player;
  bool no_record = false;  // the board has no record, or did not answer
  // The board's tracks came (tracks_came), those it has; none when it did not answer.
  bool tracks_came = false;
  std::vector<board_track> tracks;
  // Laps asked for to race: the next rank above the player, an author lap.
  std::vector<board_rival> next, authors;
};

// Starts the thread.
board_link* board_link_start(const board_setup& setup);

// A new best lap on the track (its board key): the keys of the run to its end.
void board_link_send(board_link* link, const std::string& track, const std::string& keys);

// Asks for the track's record, which comes as news.
void board_link_ask_record(board_link* link, const std::string& track);

// Asks for the board's tracks, their pictures kept, which come as news.
void board_link_ask_tracks(board_link* link);

// Asks for the lap ranked just above the player's on the track (the table's
// last when the player has none), which comes as news (next).
void board_link_ask_next(board_link* link, const std::string& track);

// Asks for the track's author lap, which comes as news (authors).
void board_link_ask_author(board_link* link, const std::string& track);

// Takes the news without waiting: false when there is none, or the thread
// holds it just now (it is there next frame).
bool board_link_news(board_link* link, board_news* news);

// The laps not yet sent are in the outbox, a request on its way is given up,
// the thread ends and the link is freed.
void board_link_stop(board_link* link);

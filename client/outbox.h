// Laps that wait for their board: one file a lap in the outbox folder
// ($XDG_DATA_HOME/vantrel/outbox/), a JSON object {"board", "player",
// "track", "keys"}, written before the lap is sent and removed once the board
// has taken it, so none is lost to a board that is down or a game that quits
// first.
//
// A lap the board turned away for a reason a later start can mend (its name
// taken, its key refused) stays, marked with the reason ("held", and
// "held_name" when it was the name), and is sent again at each start. A lap
// refused for what it is (no lap, too long) is set aside for good as
// FILE.refused, the same object with the reason as "refused".
#pragma once

#include <string>
#include <vector>

struct outbox_lap {
  std::string file;  // where it waits
  std::string board, player, track, keys;
  std::string held;        // why it waits for a later start; "": it only waits for the board
  bool held_name = false;  // held because the board took no name for its player
};

// The folder, or empty when there is no data folder.
std::string outbox_folder();

// Writes the lap into the folder (made if missing) under a name that sorts
// after those before it and is no other's: the time in microseconds, the
// process and *sequence, the caller's count of the names it has given
// (counted on here); sets lap->file. False with *why.
bool outbox_put(const std::string& folder, outbox_lap* lap, unsigned* sequence, std::string* why);

// The laps waiting, oldest first. A file that is not one is passed over.
std::vector<outbox_lap> outbox_laps(const std::string& folder);

// The laps set aside (FILE.refused), oldest first.
std::vector<outbox_lap> outbox_set_aside(const std::string& folder);

// The lap's file removed: the board took it.
void outbox_remove(const outbox_lap& lap);

// The lap marked with why it waits (lap->held, lap->held_name set), written
// again in its place. False with *why.
bool outbox_hold(outbox_lap* lap, const std::string& reason, bool for_name, std::string* why);

// The lap set aside as FILE.refused with the reason beside its keys, then
// its file removed. False with *why, the lap left where it was.
bool outbox_refuse(const outbox_lap& lap, const std::string& reason, std::string* why);

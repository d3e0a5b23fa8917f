// Laps that wait for their board: one file a lap in the outbox folder
// ($XDG_DATA_HOME/vantrel/outbox/), a JSON object {"board", "player",
// "track", "keys"}, written before the lap is sent and removed once the board
// has answered it, so none is lost to a board that is down or a game that
// quits first.
#pragma once

#include <string>
#include <vector>

struct outbox_lap {
  std::string file;  // where it waits
  std::string board, player, track, keys;
};

// The folder, or empty when there is no data folder.
std::string outbox_folder();

// Writes the lap into the folder (made if missing) under a name that sorts
// after those before it; sets lap->file. False with *why.
bool outbox_put(const std::string& folder, outbox_lap* lap, std::string* why);

// The laps waiting, oldest first. A file that is not one is passed over.
std::vector<outbox_lap> outbox_laps(const std::string& folder);

// The lap's file removed (sent), or renamed to FILE.refused (the board will
// never take it: kept for the player to look at).
void outbox_remove(const outbox_lap& lap);
void outbox_refuse(const outbox_lap& lap);

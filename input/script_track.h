// The track a key script says it was driven on: the --track of its replay
// line ("# 1234 frames: vantrel-replay --keys FILE --frames 1234 --track 2",
// as --record writes it; "# vantrel-replay --keys lap.keys --laps ..." in a
// best lap's file), so a script replayed without --track, or on another
// (the runner, the page's Watch a drive), is said so and driven where it
// belongs.
#pragma once

#include <string>

// True with *word the replay line's track ("1", the default, when the line
// names none); false when the script has no replay line.
bool script_track_word(const std::string& text, std::string* word);

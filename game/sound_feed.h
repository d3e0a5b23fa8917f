// The game's sound, frame by frame: what the race left the player's car
// doing, heard through the synthesiser, with a tick when the player's lap
// clock (the drive's, which the time trial reads too) passes a split or ends
// a lap. The drive makes each frame's samples (game/drive.h).
#pragma once

#include <cstdint>

#include "game/game.h"
#include "game/lap_clock.h"
#include "sound/synth.h"

struct sound_feed {
  sound_synth synth;
  double last_vx, last_vy;  // the car's velocity as the frame before left it
};

// Ready for a race at its start. Called once, before the first frame.
void sound_feed_start(sound_feed* feed);

// The cues of the frame the game has just run, whose lap clock gave
// `event`, remembering what the next frame compares with. Called once a
// frame, after its rules step, from the first frame on.
sound_cues sound_cues_after_frame(sound_feed* feed, const game_state& g, lap_event event);

// That frame's samples into out (room for kMaxFrameSamples); returns their
// count.
int sound_feed_frame(sound_feed* feed, const game_state& g, lap_event event, int16_t* out);

// The game's sound, frame by frame: what the race left the player's car
// doing, heard through the synthesiser. The game's frame step hands it to a
// backend that plays sound; the runner also writes it to a file.
#pragma once

#include <cstdint>
#include <memory>

#include "game/game.h"
#include "game/lap_clock.h"
#include "game/lap_course.h"
#include "sound/synth.h"

struct sound_feed {
  sound_synth synth;
  double last_vx, last_vy;  // the car's velocity as the frame before left it
  // The time trial's clock, for the tick of a split or a lap.
  std::unique_ptr<lap_course> road;
  lap_clock clock;
};

// Ready for the race that game_start has set up. Called once, before the
// first frame.
void sound_feed_start(sound_feed* feed, const game_state& g);

// The cues of the frame the game has just run, remembering what the next
// frame compares with. Called once a frame, after game_frame.
sound_cues sound_cues_after_frame(sound_feed* feed, const game_state& g);

// That frame's samples into out (room for kMaxFrameSamples); returns their
// count.
int sound_feed_frame(sound_feed* feed, const game_state& g, int16_t* out);

// The frame's sound to the backend, when it plays sound. Called once a frame,
// after game_frame.
void sound_play_frame(sound_feed* feed, const game_state& g);

/*
 * Turns the words of a command line into a replay_options and refuses what cannot be run. A loop
 * over getopt_long takes one option at a time, checks its value and stores it; checks that involve
 * two options wait until the loop is over, since options may come in either order. The first
 * problem ends the parse with a one-line message in *error. A separate test on the finished
 * options tells whether a run has to draw at all.
 */
#include "tools/replay/options.h"

#include <getopt.h>

#include <cstdlib>

#include "game/time_trial.h"
#include "host/whole_number.h"

namespace {

// A whole number from low to high, digits only; else false.
bool parse_count(const char* text, long low, long high, long* value) {
  // The reason parse_whole gives is dropped: the callers word their own message, with the option's
  // name and its range.
  std::string why;
  return parse_whole(text, low, high, value, &why);
}

// FRAME:FILE, the frame a whole number from 0.
bool parse_png(const std::string& text, png_request* png) {
  // The first colon splits the text, so a path may hold colons itself: "12:a:b.png" is frame 12
  // and path "a:b.png".
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  const std::string frame = text.substr(0, colon);
  png->path = text.substr(colon + 1);
  return parse_count(frame.c_str(), 0, 100000000, &png->frame);
}

}  // namespace

// Options are written to *o as they are read, so after a false return it may be half filled. What
// the user leaves out keeps the value *o came with.
bool parse_replay_options(int argc, char** argv, replay_options* o, std::string* error) {
  // Numbered from 1 to 20, clear of the characters ':' and '?', which getopt_long returns for a
  // missing value and an unknown option.
  enum {
    kAssets = 1,
    kKeys,
    kFrames,
    kTrace,
    kDump,
    kSums,
    kPng,
    kGif,
    kGifFrom,
    kWav,
    kScale,
    kAspect,
    kWindow,
    kRecord,
    kLaps,
    kDraw,
    kKeepBest,
    kGhost,
    kTrack,
    kHelp
  };
  // With a null third field getopt_long returns the fourth, the enum value; the row of zeros ends
  // the table.
  static const option kLong[] = {{"assets", required_argument, nullptr, kAssets},
                                 {"keys", required_argument, nullptr, kKeys},
                                 {"frames", required_argument, nullptr, kFrames},
                                 {"trace", required_argument, nullptr, kTrace},
                                 {"dump", required_argument, nullptr, kDump},
                                 {"sums", required_argument, nullptr, kSums},
                                 {"png", required_argument, nullptr, kPng},
                                 {"gif", required_argument, nullptr, kGif},
                                 {"gif-from", required_argument, nullptr, kGifFrom},
                                 {"wav", required_argument, nullptr, kWav},
                                 {"scale", required_argument, nullptr, kScale},
                                 {"aspect", no_argument, nullptr, kAspect},
                                 {"window", no_argument, nullptr, kWindow},
                                 {"record", required_argument, nullptr, kRecord},
                                 {"laps", no_argument, nullptr, kLaps},
                                 {"draw", no_argument, nullptr, kDraw},
                                 {"keep-best", no_argument, nullptr, kKeepBest},
                                 {"ghost", required_argument, nullptr, kGhost},
                                 {"track", required_argument, nullptr, kTrack},
                                 {"help", no_argument, nullptr, kHelp},
                                 {nullptr, 0, nullptr, 0}};
  // getopt's own messages are turned off, as the errors go to the caller through *error.
  opterr = 0;
  optind = 1;
  // The default of 1000 frames looks the same as a typed 1000, and recording has to tell them
  // apart.
  bool frames_given = false;
  for (;;) {
    // The word about to be read, kept because getopt_long moves optind past it, and past a
    // separate value too: "--scale 3" at 1 leaves optind at 3.
    const int previous = optind;
    // "+": stop at the first word that is not an option instead of moving it to
    // the end, so that a bad option is named as the word the user typed.
    int index = -1;
    // The ":" makes a missing value come back as ':' instead of '?', so it gets its own message.
    const int c = getopt_long(argc, argv, "+:", kLong, &index);
    if (c == -1) break;
    const std::string word = previous < argc ? argv[previous] : "";
    // getopt takes any unambiguous beginning of a name; only whole names are
    // ours, so that a script that works today means the same tomorrow.
    if (index >= 0 && word.compare(0, word.find('='), std::string("--") + kLong[index].name) != 0) {
      *error = word.substr(0, word.find('=')) + ": unknown option (did you mean --" +
               kLong[index].name + "?)";
      return false;
    }
    // A name that is empty would quietly write or read nothing.
    const bool names_a_file = c == kKeys || c == kTrace || c == kSums || c == kGif ||
                              c == kRecord || c == kWav || c == kGhost;
    // optarg is null for options without a value, so that is tested first; "--gif=" gives an empty
    // one.
    if (optarg && !*optarg && (names_a_file || c == kAssets || c == kDump)) {
      *error = std::string("--") + kLong[index].name + ": needs a " +
               (names_a_file ? "file" : "folder") + " name";
      return false;
    }
    // A repeated option replaces its earlier value, except --ghost and --png, which add to a list.
    switch (c) {
      case kAssets:
        o->assets = optarg;
        break;
      case kKeys:
        o->keys = optarg;
        break;
      case kTrace:
        o->trace = optarg;
        break;
      case kDump:
        o->dump = optarg;
        break;
      case kSums:
        o->sums = optarg;
        break;
      case kGif:
        o->gif = optarg;
        break;
      case kWav:
        o->wav = optarg;
        break;
      case kAspect:
        o->aspect = true;
        break;
      case kWindow:
        o->window = true;
        break;
      case kRecord:
        o->record = optarg;
        break;
      case kLaps:
        o->laps = true;
        break;
      case kDraw:
        o->draw = true;
        break;
      case kKeepBest:
        o->keep_best = true;
        break;
      case kGhost:
        if (o->ghosts.size() == static_cast<size_t>(kMostGhosts)) {
          *error = "--ghost " + std::string(optarg) + ": at most " + std::to_string(kMostGhosts) +
                   " ghosts race at once";
          return false;
        }
        o->ghosts.push_back(optarg);
        break;
      case kTrack: {
        std::string why;
        if (!parse_track_choice(optarg, &o->track, &why)) {
          *error = "--track " + std::string(optarg) + ": " + why;
          return false;
        }
        o->track_given = true;
        break;
      }
      case kFrames:
        // 0 is refused here because in the options it means no limit.
        if (!parse_count(optarg, 1, 100000000, &o->frames)) {
          *error =
              "--frames: '" + std::string(optarg) + "' is not a frame count from 1 to 100000000";
          return false;
        }
        frames_given = true;
        break;
      case kGifFrom:
        if (!parse_count(optarg, 0, 100000000, &o->gif_from)) {
          *error =
              "--gif-from: '" + std::string(optarg) + "' is not a frame number from 0 to 100000000";
          return false;
        }
        break;
      case kScale: {
        long n = 0;
        if (!parse_count(optarg, 1, 8, &n)) {
          *error = "--scale: '" + std::string(optarg) + "' is not a whole number from 1 to 8";
          return false;
        }
        o->scale = static_cast<int>(n);
        break;
      }
      case kPng: {
        // Parsed into a local, so a request that fails halfway never joins the list.
        png_request png;
        if (!parse_png(optarg, &png)) {
          *error = "--png: '" + std::string(optarg) +
                   "' is not FRAME:FILE with a frame number from 0 to 100000000";
          return false;
        }
        o->pngs.push_back(png);
        break;
      }
      // Ends the parse at once: a mistake before --help is still reported, one after it is not.
      case kHelp:
        *error = "";
        return false;
      case ':':
        *error = word + ": needs a value";
        return false;
      default:
        *error = word + ": unknown option";
        return false;
    }
  }
  // The loop stops at the first plain word, so options after it have not been read.
  if (optind < argc) {
    *error = std::string(argv[optind]) + ": unexpected argument";
    return false;
  }
  if (o->gif_from > 0 && o->gif.empty()) {
    *error = "--gif-from says where the animation starts; there is no --gif";
    return false;
  }
  // Frames count from 0: with --frames 500 the last is 499, so --gif-from 499 passes and 500 does
  // not.
  if (o->gif_from > 0 && o->frames > 0 && o->gif_from >= o->frames) {
    *error = "--gif-from " + std::to_string(o->gif_from) + " is past the run's last frame, " +
             std::to_string(o->frames - 1);
    return false;
  }
  if (!o->record.empty()) {
    if (!o->keys.empty()) {
      *error = "--record takes the keys from the player; it cannot replay --keys as well";
      return false;
    }
    // A drive lasts as long as the player likes.
    if (!frames_given) o->frames = 0;
    o->keep_best = true;
  }
  return true;
}

// Trace, sound and laps are left out because they need no picture. A new output made from pictures
// has to be added here, or its frames would not be drawn.
bool rules_only_run(const replay_options& o) {
  return !o.draw && o.dump.empty() && o.sums.empty() && o.pngs.empty() && o.gif.empty() &&
         !o.window && o.record.empty();
}

// A key script read from a file, as every program that takes one does: the
// runner's --keys and --ghost, the game's --ghost.
#pragma once

#include <string>
#include <vector>

#include "input/key_script.h"

// Reads the key script at path (empty: no keys). On failure returns false
// with *error naming the file, and the line when it is the script's fault.
// *text, when given, is the script's whole text (its comments too).
bool load_key_script(const std::string& path, std::vector<key_event>* events, std::string* error,
                     std::string* text = nullptr);

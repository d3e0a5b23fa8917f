// Where the game looks for its pictures when it is not told: beside the
// player first, then where the game was installed, then in the checkout
// when it runs from its build tree; else it plays with the built-in ones.
#pragma once

#include <string>

// The folder holding the running program, ending in '/'; empty when the
// system cannot tell.
std::string program_folder();

// The first folder, ending in '/', that holds cars.pcx or track1.pcx: the
// current folder (""), then share/vantrel/ beside `program` (the folder of
// an installed game's program, under any prefix), then `checkout_assets` if
// `program` is a build tree (a folder with a CMakeCache.txt). Empty when none
// does: the current folder, where the built-in pictures stand in.
std::string picture_folder(const std::string& program, const std::string& checkout_assets);

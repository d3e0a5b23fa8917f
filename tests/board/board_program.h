// What every test program of the board's shares: the store it runs on
// (--store=sqlite|postgresql, a PostgreSQL cluster of its own for the run),
// the committed files it reads and the built-in tracks' keys, and its main.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "tests/board/board_fixture.h"
#include "trackkey/track_key.h"

namespace board_test {

// The store of this run, and the cluster started for it on PostgreSQL.
inline bool g_postgres = false;
inline postgres_cluster* g_cluster = nullptr;

inline std::string source_file(const std::string& name) {
  return read_text(std::string(VANTREL_SOURCE_DIR) + "/" + name);
}

// The board's key of built-in track `number`, as the board computes it.
inline std::string builtin_key(int number) {
  size_t size = 0;
  const uint8_t* bytes = builtin_track_picture(number, &size);
  uint8_t map[kTrackTexels];
  map_of_picture(bytes, size, map);
  return track_key(map);
}

// Every event of the script moved later by `frames`, the comments dropped.
inline std::string shifted(const std::string& keys, long frames) {
  std::string out;
  std::istringstream in(keys);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    out += std::to_string(std::stol(line.substr(0, space)) + frames) + line.substr(space) + "\n";
  }
  return out;
}

// The main of a board test program: its tests over the store --store names,
// status 77 (skipped) when PostgreSQL cannot be started here.
inline int run_board_tests(int argc, char** argv, const char* what) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string store = "sqlite";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--store=", 8) == 0) store = argv[i] + 8;
  g_postgres = store == "postgresql";
  std::unique_ptr<postgres_cluster> cluster;
  if (g_postgres) {
    cluster = std::make_unique<postgres_cluster>();
    const std::string why = cluster->start();
    if (!why.empty()) {
      std::printf("%s on PostgreSQL skipped: %s\n", what, why.c_str());
      return 77;
    }
    g_cluster = cluster.get();
  }
  return RUN_ALL_TESTS();
}

}  // namespace board_test

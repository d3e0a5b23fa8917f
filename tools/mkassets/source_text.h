// The picture sources: plain text, one directive a line, '#' to the end of a
// line a comment. Errors name the file and the line.
#pragma once

#include <string>
#include <vector>

struct source_line {
  int number;                      // from 1
  std::vector<std::string> words;  // split on blanks, comment removed
};

struct source_file {
  std::string name;                // as given, for messages
  std::vector<source_line> lines;  // only the lines that hold words
};

// Reads and splits the file. On failure returns false with *error set.
bool read_source(const std::string& path, source_file* file, std::string* error);

// "name:line: what" for a message about a line; line 0 means the whole file.
std::string source_error(const source_file& file, int line, const std::string& what);

// Whole numbers and reals written in a source, checked for range. On failure
// they return false with *what saying why, in words about the value.
bool parse_int(const std::string& word, long low, long high, long* value, std::string* what);
bool parse_real(const std::string& word, double low, double high, double* value, std::string* what);

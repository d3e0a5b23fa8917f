// The board's answers as JSON in the tests, where a field that is not there
// fails the test instead of crashing it. Included before anything else that
// brings in nlohmann's header: its const operator[] on a missing key only
// asserts, and past the assertion reads through the end of the object.
#pragma once

#include <stdexcept>
#include <string>

namespace board_test {

[[noreturn]] inline void json_missing(const char* what) {
  throw std::logic_error(std::string("an answer without what the test reads (") + what + ")");
}

}  // namespace board_test

#define JSON_ASSERT(x) ((x) ? static_cast<void>(0) : board_test::json_missing(#x))

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace board_test {

// The member of an answer, or null (and a failure named) when it is not
// there or the answer is no object.
inline nlohmann::json field(const nlohmann::json& answer, const char* name) {
  if (!answer.is_object() || !answer.contains(name)) {
    ADD_FAILURE() << "no \"" << name << "\" in " << answer.dump().substr(0, 300);
    return nullptr;
  }
  return answer[name];
}

}  // namespace board_test

#pragma once
// Paths of the shared fixtures (files made by independent tools) and of the
// built programs. A test that needs the fixtures skips, visibly, without them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zen::testsupport {

inline std::filesystem::path fixturesDir() { return ZEN_FIXTURES_DIR; }
inline std::filesystem::path fixture(const std::string& relative) { return fixturesDir() / relative; }
inline std::filesystem::path program(const std::string& name) { return std::filesystem::path(ZEN_BIN_DIR) / name; }

}  // namespace zen::testsupport

// Skips the current test with a message when the shared fixtures are absent.
#define ZEN_REQUIRE_FIXTURES()                                                        \
  do {                                                                                \
    if (!std::filesystem::is_directory(::zen::testsupport::fixturesDir()))            \
      GTEST_SKIP() << "shared fixtures not found at " << ::zen::testsupport::fixturesDir(); \
  } while (0)

#pragma once
// Paths of the test files made by independent tools (testdata/, with their
// provenance in its README) and of the built programs.

#include <filesystem>
#include <string>

namespace zen::testsupport {

inline std::filesystem::path fixturesDir() { return ZEN_FIXTURES_DIR; }
inline std::filesystem::path fixture(const std::string& relative) { return fixturesDir() / relative; }
inline std::filesystem::path program(const std::string& name) { return std::filesystem::path(ZEN_BIN_DIR) / name; }

}  // namespace zen::testsupport

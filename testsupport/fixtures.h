#pragma once
// Paths of the test files made by independent tools (testdata/, with their
// provenance in its README) and of the built programs.

#include <filesystem>
#include <string>

namespace zen::testsupport {

std::filesystem::path fixturesDir();
std::filesystem::path fixture(const std::string& relative);
std::filesystem::path program(const std::string& name);

}  // namespace zen::testsupport

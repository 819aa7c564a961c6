#include "testsupport/fixtures.h"

// The build gives the two folders to this file alone, so that the tests'
// own objects do not depend on where the clone and its build lie.
namespace zen::testsupport {

std::filesystem::path fixturesDir() { return ZEN_FIXTURES_DIR; }
std::filesystem::path fixture(const std::string& relative) { return fixturesDir() / relative; }
std::filesystem::path program(const std::string& name) { return std::filesystem::path(ZEN_BIN_DIR) / name; }

}  // namespace zen::testsupport

/*
 * Checks two things. NamePattern matches names without regard to case, either on part of a name
 * or, with a wildcard, on the whole name. fileCategory judges a file by its first bytes, and by
 * its name only where a format has no signature.
 */
#include "core/name_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/file_category.h"
#include "core/file_kind.h"
#include "core/little_endian.h"

namespace zen::core {
namespace {

using namespace std::string_view_literals;

struct PatternCase {
  std::string pattern;
  std::string name;
  bool matches;
};

TEST(NamePattern, MatchesPartsOrWholeNamesWithoutRegardToCase) {
  // Some rows need a word. The empty pattern takes any name. `?` needs exactly one character. A
  // name of many a's ending in c must fail against several stars ending in b. Among Latin-1 bytes,
  // É and é fold together.
  const std::vector<PatternCase> cases = {
      {"", "anything.btm", true},
      {"val", "VALLEY.BTM", true},
      {"LEY.b", "valley.btm", true},
      {"valley2", "valley.btm", false},
      {"*.btm", "valley.btm", true},
      {"*.btm", "valley.btm.bak", false},  // a wildcard pattern takes the whole name
      {"val*", "Valley.btm", true},
      {"val*", "interval.btm", false},
      {"map??.pak", "MAP01.PAK", true},
      {"map??.pak", "map1.pak", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
      {"**", "", true},
      {"?", "", false},
      {"\xC9t\xC9", "\xE9T\xE9.wav", true},      // É and é are one letter
      {"\xD7", "\xF7", false},                   // × and ÷ are not letters
      {"*.*", "noextension", false},
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << '"' << c.pattern << "\" on \"" << c.name << '"';
}

std::vector<std::uint8_t> resourceHead(std::uint32_t classId) {
  std::vector<std::uint8_t> head;
  putU32le(head, kResourceMagic);
  putU32le(head, classId);
  head.resize(kClassifyHeadSize, 0);
  return head;
}

// Takes a string_view so that sv literals keep their embedded zero bytes, as in the rows with a
// TGA name.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(FileCategory, ComesFromTheFirstBytesAndOnlyForSignaturelessFormatsFromTheName) {
  struct Case {
    std::vector<std::uint8_t> head;
    std::string name;
    FileCategory category;
  };
  // A resource id decides the category whatever the name, and both mesh classes count as Mesh. The
  // id given with intro.seq is Other. The zero-led head is a picture only under a .tga name, in
  // any case. Text that merely names a picture stays Other.
  const std::vector<Case> cases = {
      {resourceHead(class_id::kPlanarBitmap), "renamed.dat", FileCategory::Picture},
      {resourceHead(class_id::kPalette), "a", FileCategory::Palette},
      {resourceHead(class_id::kMesh), "a", FileCategory::Mesh},
      {resourceHead(class_id::kAMesh), "a", FileCategory::Mesh},
      {resourceHead(class_id::kPak), "a", FileCategory::Archive},
      {resourceHead(0x049B2991), "intro.seq", FileCategory::Other},
      {bytesOf("xof 0303txt 0032"sv), "ship", FileCategory::Mesh},
      {bytesOf("\x89PNG\r\n\x1a\n"sv), "a.bin", FileCategory::Picture},
      {bytesOf("BM...."sv), "a", FileCategory::Picture},
      {bytesOf("\0\0\2\0"sv), "SKY.TGA", FileCategory::Picture},
      {bytesOf("\0\0\2\0"sv), "sky.tga.txt", FileCategory::Other},
      {bytesOf("RIFF\x24\0\0\0WAVEfmt "sv), "x", FileCategory::Sound},
      {bytesOf("PK\3\4"sv), "wrapped", FileCategory::Archive},
      {bytesOf("valley.btm is a picture"sv), "valley.btm", FileCategory::Other},  // a name is no picture
  };
  for (const Case& c : cases) EXPECT_EQ(fileCategory(c.head, c.name), c.category) << c.name;
}

}  // namespace
}  // namespace zen::core

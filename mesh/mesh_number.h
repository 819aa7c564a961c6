#pragma once
// Number text of the .x export: the general decimal form of a single-precision
// value with at most 7 significant digits, "." as decimal separator and no
// thousands separators, whatever the locale (1, -0.5, 12.34567, 1.5E+08).

#include <cstddef>
#include <string>

namespace zen::mesh {

// Room for the longest text, "-1.234567E-38", with some to spare.
inline constexpr std::size_t kMeshNumberMaxLength = 16;

// Writes the text of `value` at `out` (which has kMeshNumberMaxLength bytes
// of room) and returns the end of what was written.
char* writeMeshNumber(char* out, float value);
std::string meshNumberText(float value);

}  // namespace zen::mesh

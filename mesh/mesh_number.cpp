#include "mesh/mesh_number.h"

#include <algorithm>
#include <charconv>

namespace zen::mesh {

// Format notes: this is the "%.7G" form, made with std::to_chars, which never
// looks at the locale. Plain notation is used while the decimal exponent of
// the value rounded to 7 digits lies in -4..6, exponent form otherwise
// (1E+07, 1.5E+08, 1E-05); trailing zeros are dropped. Negative zero is
// written "0": only values below zero carry a "-".
char* writeMeshNumber(char* out, float value) {
  if (value == 0.0f) {
    *out = '0';
    return out + 1;
  }
  const auto result = std::to_chars(out, out + kMeshNumberMaxLength, value, std::chars_format::general, 7);
  std::replace(out, result.ptr, 'e', 'E');
  return result.ptr;
}

std::string meshNumberText(float value) {
  char text[kMeshNumberMaxLength];
  return std::string(text, writeMeshNumber(text, value));
}

}  // namespace zen::mesh

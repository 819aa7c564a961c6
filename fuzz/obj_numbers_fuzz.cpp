// Any bytes as the text of an OBJ model whose vertex numbers are checked
// before the model reader sees them.

#include <sstream>
#include <string>

#include "modelread/obj_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  (void)zen::modelread::nonFiniteObjNumber(in);
  return 0;
}

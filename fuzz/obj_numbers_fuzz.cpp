// Any bytes as the text of an OBJ model whose vertex numbers are checked
// before the model reader sees them.

#include <sstream>
#include <string>

#include "models/exchange/obj_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  (void)zen::models::nonFiniteObjNumber(in);
  return 0;
}

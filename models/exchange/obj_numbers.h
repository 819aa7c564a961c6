#pragma once
// The numbers of an OBJ file's vertex data, checked before the model reader
// sees them. The reader drops a vertex that holds "nan" or "inf" without a
// word, and every face after it then uses other vertices than the file says;
// such a file is refused instead, naming the line.

#include <cstddef>
#include <istream>
#include <string>

namespace zen::models {

// Empty when every number of every "v", "vn", "vt" and "vp" line of the OBJ
// text in `in` is a finite number a float can hold; otherwise the first
// offence, as "line N: "TOKEN" is no finite number".
std::string nonFiniteObjNumber(std::istream& in);

}  // namespace zen::models

#pragma once
// The data objects of an uncompressed `.x` file (text or binary form), as a
// tree: each object has its template's name, its own name, the numbers and
// strings of its body in order, its child objects and the names it refers
// to. Templates are skipped; what a template says about a body's layout is
// left to the reader of that object (x_reader.h).
//
// Format notes:
//  - text: separators "," and ";" only end values, so a body is read as the
//    plain sequence of its numbers and strings; "//" and "#" start comments;
//    "<...>" is a GUID; "{ name }" inside a body refers to a named object;
//  - binary: the tokens of x_file.h; an INTEGER_LIST or FLOAT_LIST is a run
//    of numbers, floats are 4 or 8 bytes as the header's float size says;
//  - names of templates compare without regard to case ("TextureFileName"
//    and "TextureFilename" are both written).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zen::models {

struct XObject {
  std::string type;  // the template's name, as written
  std::string name;  // empty when the object has none
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<XObject> children;
  std::vector<std::string> references;
  // `type` equals `t`, ignoring case.
  bool is(std::string_view t) const;
};

struct XObjects {
  std::vector<XObject> top;  // the objects outside any other, in file order
  std::string error;         // empty when the whole file was read
};

// The objects of a whole `.x` file with its 16-byte header, text or binary
// form. A compressed file must be unpacked first (unpackXFile).
// With `budgetBytes`, the vertex, normal and face counts of each mesh are
// held to what model files of that many bytes can hold
// (models/model_budget.h) as soon as they are read, so a body claiming
// millions of faces is refused before its numbers are kept.
XObjects readXObjects(std::span<const std::uint8_t> file, std::optional<std::uint64_t> budgetBytes = std::nullopt);

}  // namespace zen::models

#pragma once
// rastex: converts one planar bitmap into a 24-bit TGA picture (input path +
// ".tga") and, for pixels of two bytes or more, its second plane into a grey
// TGA picture (input path + "v.tga").

#include <string>
#include <vector>

namespace zen::rastex {

struct Outcome {
  int exitCode = 0;
  std::string output;  // what the program prints, line breaks included
};

// Runs the conversion for the command-line arguments `args` (program name excluded).
Outcome run(const std::vector<std::string>& args);

}  // namespace zen::rastex

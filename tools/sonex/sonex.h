#pragma once
// sonex: converts one sound effect file into a WAV file of 16-bit PCM samples
// named as the input with ".wav" appended.

#include <string>
#include <vector>

namespace zen::sonex {

struct Outcome {
  int exitCode = 0;
  std::string output;  // what the program prints, banner first
};

// Runs the conversion for the command-line arguments `args` (program name excluded).
Outcome run(const std::vector<std::string>& args);

}  // namespace zen::sonex

// sonex FILE: sound effect to WAV.

#include <iostream>
#include <string>
#include <vector>

#include "tools/sonex/sonex.h"

int main(int argc, char** argv) {
  const zen::sonex::Outcome outcome = zen::sonex::run(std::vector<std::string>(argv + 1, argv + argc));
  std::cout << outcome.output << std::flush;
  return outcome.exitCode;
}

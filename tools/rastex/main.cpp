// rastex FILE: planar bitmap to TGA pictures.

#include <iostream>
#include <string>
#include <vector>

#include "tools/rastex/rastex.h"

int main(int argc, char** argv) {
  const zen::rastex::Outcome outcome = zen::rastex::run(std::vector<std::string>(argv + 1, argv + argc));
  std::cout << outcome.output << std::flush;
  return outcome.exitCode;
}

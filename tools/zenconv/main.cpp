// zenconv: the game's data to standard formats (export) and back (import).
#include <unistd.h>

#include <iostream>

#include "core/standard_options.h"
#include "tools/zenconv/zenconv.h"

int main(int argc, char** argv) {
  if (zen::core::answerVersionOption(argc, argv, "zenconv")) return 0;
  return zen::zenconv::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                           isatty(STDERR_FILENO) != 0);
}

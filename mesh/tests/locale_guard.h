#pragma once
// Switches the process to a locale whose decimal separator is "," for one
// test, generating it into a temporary folder when the system has none.

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

#include "testsupport/temp_dir.h"

namespace zen::mesh::testing {

class CommaLocale {
 public:
  CommaLocale() {
    if (trySet()) return;
    // Not installed: build it where only this process looks.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (m_dir.path() / "de_DE.UTF-8").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", m_dir.path().c_str(), 1);
      trySet();
    }
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    unsetenv("LOCPATH");
  }
  bool active() const { return m_active; }

 private:
  bool trySet() {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
      return false;
    }
    m_active = std::localeconv()->decimal_point == std::string(",");
    return m_active;
  }

  testsupport::TempDir m_dir;
  bool m_active = false;
};

}  // namespace zen::mesh::testing

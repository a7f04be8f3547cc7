#pragma once
// Puts the process into a locale whose decimal separator is a comma (C and
// C++ alike) for the object's lifetime, as a host application may do, and
// restores the previous locale afterwards.
//
//   test::CommaLocale comma;
//   if (!comma.active()) GTEST_SKIP() << test::CommaLocale::kMissing;
//
// Such a locale must be installed on the machine (Debian: the "locales"
// package with de_DE.UTF-8 generated).

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace pavilion::test {

class CommaLocale {
 public:
  static constexpr const char* kMissing =
      "no locale with a decimal comma is installed (generate de_DE.UTF-8)";

  CommaLocale() : previousC_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",
                             "fr_FR", "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) == nullptr) continue;
      if (std::string(std::localeconv()->decimal_point) != ",") continue;
      try {
        previousCpp_ = std::locale::global(std::locale(name));
        active_ = true;
        return;
      } catch (const std::runtime_error&) {
      }
    }
    std::setlocale(LC_ALL, previousC_.c_str());
  }
  ~CommaLocale() {
    if (!active_) return;
    std::locale::global(previousCpp_);
    std::setlocale(LC_ALL, previousC_.c_str());
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string previousC_;
  std::locale previousCpp_;
  bool active_ = false;
};

}  // namespace pavilion::test

// Release versions as Semantic Versioning 2.0.0 writes them: MAJOR.MINOR.PATCH, an optional
// pre-release part after "-" and optional build metadata after "+". Parsing is strict (no "v"
// prefix, no missing parts, no leading zeros, no empty identifiers) because an update is installed
// only when the offered version is strictly newer than the running one: a lenient reading could turn
// a malformed feed into a downgrade or an endless reinstall.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell::updater {

class Version {
 public:
  // Throws UpdateError for anything that is not a strict semantic version.
  static Version parse(std::string_view text);

  const std::string& text() const { return text_; }

  // Precedence of the standard: build metadata plays no part, a pre-release comes before its
  // release, and pre-release identifiers compare numerically or by ASCII order, numeric ones first.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

 private:
  struct Identifier {
    bool numeric;
    std::uint64_t number;
    std::string text;
  };

  std::string text_;
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::vector<Identifier> pre_release_;
};

}  // namespace shell::updater

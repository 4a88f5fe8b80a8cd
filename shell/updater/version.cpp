// Strict semantic-version parsing and precedence (see version.h).
#include "shell/updater/version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

// Parses semantic versions strictly and orders them by precedence. Version::parse() peels the text
// from the right: build metadata is checked and dropped, pre-release identifiers are stored as
// numbers or text, and the remaining core must be three numbers. The ordering then compares the
// core first and the pre-release identifiers one by one, never looking at build metadata. The full
// text is kept beside the parsed fields.
bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refusing the empty string is what rejects "1.0.0-", "1.0.0+" and "1.0.0-a..b", whose splits
// contain an empty part.
bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric field of the standard: "0" or digits without a leading zero, within 64 bits.
bool parse_number(std::string_view s, std::uint64_t& out) {
  // from_chars would read "01" as 1, so the leading zero has to be refused beforehand.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number beyond 64 bits is reported through the error code, so it is refused instead of
  // wrapping round.
  return error == std::errc() && end == s.data() + s.size();
}

// Yields one part more than there are separators, empty ones included: "a..b" gives "a", "" and
// "b", and an empty string gives one empty part. The parts are views into `s` and must not outlive
// its characters.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = s.find(separator, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

Version Version::parse(std::string_view text) {
  auto invalid = [&] { return UpdateError("\"" + std::string(text) + "\" is not a semantic version"); };
  Version version;
  version.text_ = std::string(text);

  std::string_view rest = text;
  // Build metadata goes first because it may contain dashes: in "1.0.0+a-b" the dash does not
  // start a pre-release.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(plus + 1), '.'))
      if (!is_identifier(part)) throw invalid();
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to identifiers, so "1.0.0-alpha-1.0" has the
  // identifiers "alpha-1" and "0".
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(dash + 1), '.')) {
      Identifier id{false, 0, std::string(part)};
      // Tested before is_identifier(), which would also accept digits and so let "01" through as
      // text.
      if (is_digits(part)) {
        if (!parse_number(part, id.number)) throw invalid();
        id.numeric = true;
      } else if (!is_identifier(part)) {
        throw invalid();
      }
      version.pre_release_.push_back(std::move(id));
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split(rest, '.');
  // The count is checked first, so the indexing after it never goes past the end.
  if (core.size() != 3 || !parse_number(core[0], version.major_) ||
      !parse_number(core[1], version.minor_) || !parse_number(core[2], version.patch_))
    throw invalid();
  return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  // Fields are compared as numbers from major to patch, so 1.10.0 ranks above 1.2.0.
  if (auto c = std::tie(a.major_, a.minor_, a.patch_) <=> std::tie(b.major_, b.minor_, b.patch_); c != 0)
    return c;
  bool a_is_release = a.pre_release_.empty();
  bool b_is_release = b.pre_release_.empty();
  // false orders before true, so a pre-release ranks below its release; two releases with the same
  // core come out equal.
  if (a_is_release || b_is_release) return a_is_release <=> b_is_release;
  std::size_t common = std::min(a.pre_release_.size(), b.pre_release_.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Version::Identifier& x = a.pre_release_[i];
    const Version::Identifier& y = b.pre_release_[i];
    // Numbers rank below text at the same position: 1.0.0-alpha.1 comes before 1.0.0-alpha.beta.
    if (x.numeric != y.numeric) return x.numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Numeric identifiers compare by value, so beta.2 precedes beta.11. For text, compare()
    // returns an int whose sign is turned into an ordering.
    auto c = x.numeric ? x.number <=> y.number : x.text.compare(y.text) <=> 0;
    if (c != 0) return c;
  }
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-alpha precedes
  // 1.0.0-alpha.1.
  return a.pre_release_.size() <=> b.pre_release_.size();
}

}  // namespace shell::updater

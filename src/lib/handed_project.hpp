// A ".zarni" file handed to the program, read and checked before any window is given it: it must be
// a regular file, UTF-8 text, not empty, and JSON that the page opens as a project (an object with
// an object list, no deeper than the page's own steps can walk, and within the bound of what the
// program opens: a file over its size is refused before it is read, one of more objects once they
// are counted). What cannot be opened is refused
// here, with a plain reason in the user's words for the message and the raw text of the system, the
// decoder or the parser for standard error, so that no window changes for a file that would only
// show an error in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quvo {

// Levels of records and lists the page opens (its open-file addon refuses deeper projects).
inline constexpr int project_nesting_limit = 1000;
// The bound of what the program opens: the page's own figures (quvo-projectbound.js), put in by the
// build.
inline constexpr std::uint64_t project_most_objects = QUVO_PROJECT_MOST_OBJECTS;
inline constexpr std::uint64_t project_most_bytes = QUVO_PROJECT_MOST_BYTES;

struct Unopenable {
  // Why, as a sentence that follows "... konnte nicht geoeffnet werden: ".
  std::string reason;
  // The system's, the decoder's or the parser's own text.
  std::string detail;
  bool operator==(const Unopenable&) const = default;
};

struct HandedProject {
  // The whole file without a leading byte-order mark, when it can be opened.
  std::string text;
  std::optional<Unopenable> refused = std::nullopt;
};

HandedProject read_handed_project(const std::string& path);
// The check of a text already read (byte-order mark removed).
std::optional<Unopenable> check_project_text(std::string_view text);
// The plain reason for a failed read, from the text `ravik::read_whole_file` failed with.
Unopenable unreadable(const std::string& error);

}  // namespace quvo

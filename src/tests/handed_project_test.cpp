// The check of a handed-over project: each kind of file that the page could not open gets its plain
// reason, and everything the page opens passes, at the nesting limit too.
#include <gtest/gtest.h>

#include <cerrno>

#include "handed_project.hpp"
#include "ravik/os_error.hpp"

namespace quvo {
namespace {

std::string nested(int levels) {
  return "{\"objects\":[],\"x\":" + std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']') + "}";
}

TEST(HandedProject, EachKindOfBrokenFileGetsItsPlainReason) {
  const std::string empty = "Die Datei ist leer.", no_text = "Die Datei enthält keinen Text.",
                    cut_off = "Die Datei ist abgeschnitten oder beschädigt.",
                    no_project = "Das ist keine ZARNI-Projektdatei.",
                    too_deep = "Die Datei ist zu tief verschachtelt (mehr als 1000 Ebenen).";
  const std::pair<std::string, std::string> cases[] = {
      {"", empty},
      {" \r\n\t", empty},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), no_text},
      {"{\"name\":\"Gr\xC3", cut_off},  // ends inside a character
      {std::string("{\"objects\":[]}\0\0\0", 17), cut_off},
      {std::string(64, '\0'), cut_off},
      {"{\"objects\":[", cut_off},
      {"{\"objects\":[]} {", cut_off},
      {"Hallo Welt", no_project},
      {"[1,2]", no_project},
      {"\"objects\"", no_project},
      {"{\"name\":\"x\"}", no_project},
      {"{\"objects\":{}}", no_project},
      {"{\"a\":{\"objects\":[]}}", no_project},
      {"{\"objects\":[],\"objects\":null}", no_project},  // the last member counts, as in the page
      {nested(1000), too_deep},
      {nested(100000), too_deep},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto refused = check_project_text(text);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, reason);
    EXPECT_FALSE(refused->detail.empty());
  }
}

TEST(HandedProject, WhatThePageOpensPasses) {
  for (const std::string text : {"{\"objects\":[]}", " \n{\"name\":\"Haus\",\"objects\":[{\"type\":\"cube\"}]}\n",
                                 "{\"objects\":null,\"objects\":[]}", "{\"name\":\"\xC3\xA4\",\"objects\":[],\"n\":1e5}"}) {
    EXPECT_EQ(check_project_text(text), std::nullopt) << text;
  }
  EXPECT_EQ(check_project_text(nested(999)), std::nullopt) << "the root and 999 lists are 1000 levels";
}

TEST(HandedProject, ReadFailuresInPlainWords) {
  const std::pair<int, std::string> cases[] = {
      {ENOENT, "Die Datei wurde nicht gefunden."},
      {ENOTDIR, "Die Datei wurde nicht gefunden."},
      {EISDIR, "Das ist ein Ordner, keine Datei."},
      {EACCES, "Die Datei darf nicht gelesen werden (keine Berechtigung)."},
      {EIO, "Die Datei konnte nicht gelesen werden."},
  };
  for (const auto& [number, reason] : cases) {
    const std::string raw = ravik::os_error_text(number);
    EXPECT_EQ(unreadable(raw), (Unopenable{reason, raw})) << raw;
  }
  EXPECT_EQ(unreadable("not a regular file").reason, "Das ist keine gewöhnliche Datei.");
  EXPECT_EQ(unreadable("the task was cancelled").reason, "Die Datei konnte nicht gelesen werden.");
}

}  // namespace
}  // namespace quvo

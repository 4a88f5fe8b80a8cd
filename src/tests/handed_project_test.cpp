// The check of a handed-over project: each kind of file that the page could not open gets its plain
// reason, and everything the page opens passes, at the nesting limit and the bound of objects too;
// a file over the size bound is refused before it is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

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

// An object list of `count` records, each with a list of its own.
std::string object_list(std::uint64_t count) {
  std::string text = "[";
  for (std::uint64_t i = 0; i < count; ++i) text += i == 0 ? "{\"size\":[1,2]}" : ",{\"size\":[1,2]}";
  return text + "]";
}

TEST(HandedProject, ObjectsAreCountedAgainstTheBound) {
  const std::uint64_t most = project_most_objects;
  const std::string over = "Die Datei ist zu groß zum Öffnen: " + std::to_string(most + 1) + " Objekte, ZARNI3D öffnet höchstens " +
                           std::to_string(most) + ".";
  const std::string at = object_list(most), above = object_list(most + 1);
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"{\"objects\":" + at + "}", std::nullopt},
      {"{\"objects\":" + above + "}", over},
      // The last "objects" counts, as in the page; a list elsewhere is no object list.
      {"{\"objects\":[1,2],\"objects\":" + above + "}", over},
      {"{\"objects\":" + above + ",\"objects\":[1,2]}", std::nullopt},
      {"{\"objects\":[1,2],\"nested\":{\"objects\":" + above + "},\"more\":" + above + "}", std::nullopt},
  };
  for (const auto& [text, reason] : cases) {
    const auto refused = check_project_text(text);
    EXPECT_EQ(refused ? std::optional(refused->reason) : std::nullopt, reason) << text.substr(0, 40);
  }
}

TEST(HandedProject, AFileOverTheSizeBoundIsRefusedUnread) {
  const auto folder = std::filesystem::temp_directory_path() / ("handed-project-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "gross.zarni";
  // Sparse zero bytes: read, they would be refused as cut off.
  { std::ofstream(path) << ""; }
  for (const auto& [bytes, refused] : {std::pair{project_most_bytes, false}, std::pair{project_most_bytes + 1, true}}) {
    std::filesystem::resize_file(path, bytes);
    const std::string reason = read_handed_project(path.string()).refused.value_or(Unopenable{}).reason;
    if (refused) {
      EXPECT_EQ(reason, "Die Datei ist zu groß zum Öffnen: " + std::to_string((bytes >> 20) + 1) + " MB, ZARNI3D öffnet Projekte bis " +
                            std::to_string(project_most_bytes >> 20) + " MB.");
    } else {
      EXPECT_EQ(reason, "Die Datei ist abgeschnitten oder beschädigt.");
    }
  }
  std::filesystem::remove_all(folder);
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

// Whole-file reading and writing with the operating system's error text as the failure, for callers
// that put it into messages of their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ravik/result.hpp"

namespace ravik {

// Reads a regular file; fails with the system's text, e.g. "Is a directory (os error 21)" for a
// directory, and with "not a regular file" for anything else that is no regular file (a FIFO, a
// device, a socket): those could block the reader for ever or never end, and opening some of them
// has effects of its own, so they are not even opened.
Result<std::string> read_whole_file(const std::filesystem::path& path);
enum class WriteMode {
  // Creates the file or empties the one that is there.
  Replace,
  // Creates the file; fails ("File exists (os error 17)") when the name is taken, even by a link.
  CreateNew,
};

// Writes all of `data` as the whole file.
Status write_whole_file(const std::filesystem::path& path, std::string_view data, WriteMode mode = WriteMode::Replace);

}  // namespace ravik

// Whole-file reading and writing with the operating system's error text as the failure, for callers
// that put it into messages of their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ravik/result.hpp"

namespace ravik {

// Fails with the system's text, e.g. "Is a directory (os error 21)" for a directory.
Result<std::string> read_whole_file(const std::filesystem::path& path);
// Creates or empties the file and writes all of `data`.
Status write_whole_file(const std::filesystem::path& path, std::string_view data);

}  // namespace ravik

// Whole-file reading and writing with the operating system's error text as the failure, for callers
// that put it into messages of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "ravik/result.hpp"

namespace ravik {

// What reading anything but a regular file or a directory fails with.
inline constexpr std::string_view not_regular_file_text = "not a regular file";

// Reads a regular file; fails with the system's text, e.g. "Is a directory (os error 21)" for a
// directory, and with `not_regular_file_text` for anything else that is no regular file (a FIFO, a
// device, a socket): those could block the reader for ever or never end, and opening some of them
// has effects of its own, so they are not even opened.
Result<std::string> read_whole_file(const std::filesystem::path& path);
// Whether the existing file at `path` is one its user may not write: one the caller has no write
// access to, or one with no write permission for anybody (mode 0444), which counts as write-protected
// also for a caller whom the system would let write it (the superuser). False for a missing file.
bool write_protected(const std::filesystem::path& path);

enum class WriteMode {
  // Creates the file or replaces the one that is there. The bytes go into a new file beside it,
  // are flushed to the disk and only then renamed over the name, so the old file stays whole until
  // the new one is complete (a full disk or a crash never leaves half a file). A file that was there
  // keeps its permission bits. A write-protected file (`write_protected`) is not replaced, although
  // the rename would pass over it: that fails with "Permission denied (os error 13)".
  Replace,
  // Creates the file; fails ("File exists (os error 17)") when the name is taken, even by a link.
  CreateNew,
};

// Writes all of `data` as the whole file.
Status write_whole_file(const std::filesystem::path& path, std::string_view data, WriteMode mode = WriteMode::Replace);

// The n-th other name for a file whose name is taken: "box.zarni" gives "box (1).zarni", "box (2).zarni", ...
std::string numbered_file_name(const std::string& name, int n);

// Creates a new file with `data` in `folder` under `name` or, when that is taken, under the first free
// numbered name (`numbered_file_name`), never replacing anything. `allowed` is asked about each name
// that is free before it is created; its failure ends the search. Answers the path written.
Result<std::filesystem::path> create_under_free_name(const std::filesystem::path& folder, const std::string& name,
                                                     std::string_view data,
                                                     const std::function<Status(const std::filesystem::path&)>& allowed);

}  // namespace ravik

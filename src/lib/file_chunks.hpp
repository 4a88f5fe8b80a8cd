// The chunk commands of the page's Android file road: reading a file piece by piece as base64
// ("quvo_read_file_chunk"), writing an export piece by piece ("quvo_export_write_chunk") and removing
// the finished temporary file ("quvo_export_remove"). Each call opens, works on and closes the file by
// itself; nothing is kept between calls. The blocking bodies below run on the blocking pool; their
// failure texts are the page's messages.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "ravik/app.hpp"
#include "ravik/result.hpp"

namespace quvo {

// At most this many bytes are read per call.
inline constexpr std::uint64_t read_chunk_cap = 1048576;

// The base64 text of at most min(len, 1 MiB) bytes from `offset` (one read request).
ravik::Result<std::string> read_file_chunk_blocking(ravik::App& app, const std::string& path, std::uint64_t offset,
                                                    std::uint64_t len);
// Writes the decoded piece at `offset` (emptying the file first when `offset` is 0) and returns the
// next offset.
ravik::Result<std::uint64_t> write_export_chunk_blocking(ravik::App& app, const std::string& path,
                                                         std::uint64_t offset, const std::string& data_b64);
// Removes the file; a file that is not there counts as removed.
ravik::Result<std::monostate> remove_export_file_blocking(ravik::App& app, const std::string& path);

}  // namespace quvo

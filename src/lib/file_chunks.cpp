// The chunk commands and their blocking bodies, on plain descriptors so that every failure keeps the
// system's error number for its message.
#include "file_chunks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands.hpp"
#include "export_temp_files.hpp"
#include "ravik/async_command.hpp"
#include "ravik/base64.hpp"
#include "ravik/os_error.hpp"
#include "ravik/unique_fd.hpp"

namespace quvo {
namespace {

// The offset goes to the system as a signed distance, so 2^63 and above fail as a move before the
// start of the file.
bool seek_to(int fd, std::uint64_t offset) {
  // Seeking past the end of a file succeeds: a read there yields nothing, and a write there leaves
  // a gap that reads as zeros.
  return ::lseek(fd, static_cast<off_t>(static_cast<std::int64_t>(offset)), SEEK_SET) != off_t(-1);
}

}  // namespace

// The piece may be shorter than asked for, so the next offset has to come from the decoded length,
// not from `len`. At or past the end of the file the result is an empty text, not an error.
ravik::Result<std::string> read_file_chunk_blocking(ravik::App& app, const std::string& path, std::uint64_t offset,
                                                    std::uint64_t len) {
  auto target = export_temp_file(app, path);
  if (!target) return std::move(target).take_error();
  ravik::UniqueFd fd(::open(target->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // Opening a directory read-only succeeds, so it is turned into a failed open here. The
  // descriptor is closed before errno is set, because closing may change errno and the message
  // below reads it.
  if (fd && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fd.reset();
    errno = EISDIR;
  }
  if (!fd) return ravik::fail("Datei nicht lesbar (" + path + "): " + ravik::last_os_error_text());
  if (!seek_to(fd.get(), offset)) {
    return ravik::fail("seek auf Offset " + std::to_string(offset) + " fehlgeschlagen: " + ravik::last_os_error_text());
  }
  // The cap is applied before the narrowing and also bounds the buffer: a `len` of 5000000 gives
  // 1048576.
  const std::size_t wanted = static_cast<std::size_t>(std::min(len, read_chunk_cap));
  // Tested only after the open and the seek, so a request for zero bytes still reports an
  // unreadable file or a bad offset.
  if (wanted == 0) return std::string();
  std::vector<std::uint8_t> buffer(wanted, 0);
  ssize_t got;
  do {
    got = ::read(fd.get(), buffer.data(), wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && errno == EPIPE) got = 0;
  if (got < 0) {
    return ravik::fail("read fehlgeschlagen (Offset " + std::to_string(offset) + "): " + ravik::last_os_error_text());
  }
  return ravik::base64_encode(std::span(buffer.data(), std::size_t(got)));
}

// Pieces are meant to be chained by the returned offset: 3 decoded bytes at offset 0 return 3,
// where the next piece goes. A failure midway leaves the bytes already written in the file.
ravik::Result<std::uint64_t> write_export_chunk_blocking(ravik::App& app, const std::string& path,
                                                         std::uint64_t offset, const std::string& data_b64) {
  auto target = export_temp_file(app, path);
  if (!target) return std::move(target).take_error();
  // Decoded before the open, so that a malformed or empty piece at offset 0 cannot empty an
  // existing file.
  auto piece = ravik::base64_decode(data_b64);
  if (!piece) return ravik::fail("Base64-Decoding fehlgeschlagen: " + piece.error());
  if (piece->empty()) return ravik::fail("leerer Chunk");
  // Sending offset 0 again discards all that was written before; other offsets keep the existing
  // content.
  const int truncate = offset == 0 ? O_TRUNC : 0;
  ravik::UniqueFd fd(::open(target->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | truncate, 0666));
  if (!fd) return ravik::fail("Temp-Datei nicht anlegbar (" + path + "): " + ravik::last_os_error_text());
  if (!seek_to(fd.get(), offset)) {
    return ravik::fail("seek auf Offset " + std::to_string(offset) + " fehlgeschlagen: " + ravik::last_os_error_text());
  }
  std::size_t written = 0;
  // The system may take only part of the data: if 4 of 10 bytes go out, the next round starts at
  // byte 4 with 6 left. A result of 0 ends the loop as a failure, since it could otherwise repeat
  // forever, and has a fixed text because errno says nothing about it.
  while (written < piece->size()) {
    const ssize_t n = ::write(fd.get(), piece->data() + written, piece->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = n < 0 ? ravik::last_os_error_text() : "failed to write whole buffer";
      return ravik::fail("write_all fehlgeschlagen (Offset " + std::to_string(offset) + "): " + error);
    }
    written += std::size_t(n);
  }
  return offset + piece->size();
}

ravik::Result<std::monostate> remove_export_file_blocking(ravik::App& app, const std::string& path) {
  auto target = export_temp_file(app, path);
  if (!target) return std::move(target).take_error();
  // ENOENT also covers a file that vanishes between the path check and this call.
  if (::unlink(target->c_str()) == 0 || errno == ENOENT) return std::monostate{};
  return ravik::fail("Temp-Datei nicht löschbar (" + path + "): " + ravik::last_os_error_text());
}

void quvo_read_file_chunk(ravik::Invoke&& invoke) {
  // The argument names, the template types and the lambda's parameters after `app` correspond by
  // position, so they have to be changed together.
  ravik::spawn_command<std::string, std::uint64_t, std::uint64_t>(
      std::move(invoke), {"path", "offset", "len"},
      [](ravik::App& app, std::string path, std::uint64_t offset, std::uint64_t len) {
        return read_file_chunk_blocking(app, path, offset, len);
      });
}

void quvo_export_write_chunk(ravik::Invoke&& invoke) {
  ravik::spawn_command<std::string, std::uint64_t, std::string>(
      std::move(invoke), {"path", "offset", "dataB64"},
      [](ravik::App& app, std::string path, std::uint64_t offset, std::string data) {
        return write_export_chunk_blocking(app, path, offset, data);
      });
}

void quvo_export_remove(ravik::Invoke&& invoke) {
  ravik::spawn_command<std::string>(std::move(invoke), {"path"}, [](ravik::App& app, std::string path) {
    return remove_export_file_blocking(app, path);
  });
}

}  // namespace quvo

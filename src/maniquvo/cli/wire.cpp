// Frames over a stream socket: a write or read is repeated until the whole frame has passed, and
// neither side lets a signal end it (EINTR) or a closed peer raise SIGPIPE.
#include "wire.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>

namespace quvo::maniquvo_cli::wire {
namespace {

// A false return can come after part of the bytes went out, which leaves the stream in the middle
// of a frame, so the connection cannot carry another message.
bool send_all(int socket, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= std::size_t(sent);
  }
  return true;
}

bool receive_all(int socket, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t received = ::recv(socket, bytes, size, 0);
    if (received < 0 && errno == EINTR) continue;
    // Zero means the peer closed its end before the frame was complete. A receive timeout set on
    // the socket, as the server does with 30 seconds, also ends here, and it limits each wait, not
    // the whole frame.
    if (received <= 0) return false;
    bytes += received;
    size -= std::size_t(received);
  }
  return true;
}

bool send_frame(int socket, std::string_view bytes) {
  // The bound of 2^30 also keeps the narrowing to 32 bits below lossless.
  if (bytes.size() > max_frame_bytes) return false;
  const auto size = std::uint32_t(bytes.size());
  // A size of 300 (0x12c) goes out as the bytes 2c 01 00 00.
  const std::array<char, 4> length = {char(size & 0xff), char((size >> 8) & 0xff), char((size >> 16) & 0xff),
                                      char((size >> 24) & 0xff)};
  return send_all(socket, length.data(), length.size()) && send_all(socket, bytes.data(), bytes.size());
}

bool receive_frame(int socket, std::string& bytes, std::size_t limit) {
  // Unsigned, so that a byte above 127 is not sign-extended when it is widened and shifted into
  // the size.
  std::array<unsigned char, 4> length{};
  if (!receive_all(socket, reinterpret_cast<char*>(length.data()), length.size())) return false;
  const std::size_t size = std::size_t(length[0]) | std::size_t(length[1]) << 8 | std::size_t(length[2]) << 16 |
                           std::size_t(length[3]) << 24;
  if (size > limit) return false;
  bytes.clear();
  // The string grows by at most 1 MiB ahead of the bytes that arrived: a frame of 2.5 MiB is read
  // in steps of 1, 1 and 0.5 MiB. An empty frame skips the loop and yields an empty string.
  constexpr std::size_t chunk = std::size_t(1) << 20;
  while (bytes.size() < size) {
    const std::size_t have = bytes.size();
    const std::size_t step = std::min(chunk, size - have);
    bytes.resize(have + step);
    if (!receive_all(socket, bytes.data() + have, step)) return false;
  }
  return true;
}

}  // namespace

bool send_request(int socket, const Request& request) {
  const auto deadline = std::chrono::duration_cast<std::chrono::nanoseconds>(request.deadline.time_since_epoch());
  return send_frame(socket, request.op) && send_frame(socket, request.payload) &&
         send_frame(socket, std::to_string(deadline.count()));
}

bool receive_request(int socket, Request& request) {
  std::string deadline;
  // The order of the frames must match send_request, since no frame says which field it holds.
  // Twenty characters hold any signed 64-bit number: 19 digits and a sign.
  if (!receive_frame(socket, request.op, max_frame_bytes) || !receive_frame(socket, request.payload, max_frame_bytes) ||
      !receive_frame(socket, deadline, 20)) {
    return false;
  }
  std::int64_t nanoseconds = 0;
  const auto [end, error] = std::from_chars(deadline.data(), deadline.data() + deadline.size(), nanoseconds);
  // Parsing stops at the first character that is no digit, so "12x" gives no error, only an end
  // short of the text.
  if (error != std::errc() || end != deadline.data() + deadline.size() || deadline.empty()) return false;
  request.deadline = std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(nanoseconds)));
  return true;
}

bool send_outcome(int socket, const ToolOutcome& outcome) {
  if (outcome.exit_code < 0 || outcome.exit_code > 2) return false;
  return send_frame(socket, std::string(1, char('0' + outcome.exit_code))) && send_frame(socket, outcome.text) &&
         send_frame(socket, outcome.report);
}

// On false the outcome may be partly overwritten.
bool receive_outcome(int socket, ToolOutcome& outcome) {
  std::string code;
  // The limit of 1 still lets an empty frame through, so the size is checked before the first
  // character is read.
  if (!receive_frame(socket, code, 1) || code.size() != 1 || code[0] < '0' || code[0] > '2') return false;
  outcome.exit_code = code[0] - '0';
  return receive_frame(socket, outcome.text, max_frame_bytes) && receive_frame(socket, outcome.report, max_frame_bytes);
}

}  // namespace quvo::maniquvo_cli::wire

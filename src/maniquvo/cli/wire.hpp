// The wire format between the tool and its resident engine, over a connected stream socket. A
// message is a fixed sequence of frames; a frame is its length as four bytes, little-endian, then
// that many bytes. A request is the operation and the payload; an answer is the exit code (one
// decimal digit), the answer or failure text, and the engine's report lines. A request's deadline
// is an instant of the system's monotonic clock, which the tool and its engine share, in
// nanoseconds as decimal digits. A length is checked
// against the receiver's bound before anything is read, and the bytes are taken as they arrive, so
// a peer cannot make the receiver reserve memory by announcing a size.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli::wire {

// The largest frame either side sends or takes: far above any document the page sends.
inline constexpr std::size_t max_frame_bytes = std::size_t(1) << 30;

struct Request {
  std::string op;
  std::string payload;
  // When the tool's runner gives up on it.
  std::chrono::steady_clock::time_point deadline;
};

// Each returns false where the socket fails or ends first, or a frame is out of bounds.
bool send_request(int socket, const Request& request);
bool receive_request(int socket, Request& request);
bool send_outcome(int socket, const ToolOutcome& outcome);
bool receive_outcome(int socket, ToolOutcome& outcome);

}  // namespace quvo::maniquvo_cli::wire

// What the updater needs of the network: fetch one address and hand the body over as it arrives.
// An interface, so the updater's own logic can be exercised with a client that fails or counts on
// purpose; CurlHttpClient is the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell::updater {

class HttpClient {
 public:
  // Called once per received chunk with the announced length of the whole body, if any. A sink
  // that throws ends the transfer, and `get` rethrows what it threw.
  using ChunkSink = std::function<void(std::string_view chunk, std::optional<std::uint64_t> total)>;

  virtual ~HttpClient() = default;

  // Fetches `url` with GET, following redirects. Throws UpdateError when the transfer fails or
  // ends with a status outside 200–299.
  virtual void get(const std::string& url, const ChunkSink& sink) = 0;
};

}  // namespace shell::updater

// The answers to the local origin's requests: `resolve_asset` for each, except that the first
// request of the page itself is answered with a copy decoded ahead, on a thread of its own started
// with the server. Decoding the page takes tens of milliseconds; made at start-up, it runs while the
// window system and the web engine's processes start, and the page's first load finds it ready.
// Later requests of the page, reloads among them, are decoded anew, as every other request is.
#pragma once

#include <future>
#include <string>
#include <string_view>

#include "ravik/asset_resolver.hpp"

namespace ravik {

class AssetServer {
 public:
  // `table` must outlive the server; `page_request` is the request path the page's first load asks
  // for.
  AssetServer(const AssetTable& table, std::string page_request);
  // The decoding thread refers to the server.
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  // Called from one thread at a time (the web engine's main thread).
  AssetResponse answer(std::string_view request_path);

 private:
  const AssetTable& table_;
  std::string page_request_;
  std::future<AssetResponse> page_ahead_;
};

}  // namespace ravik

// The page decoded ahead is handed out once; afterwards every answer comes from the table.
#include "ravik/asset_server.hpp"

namespace ravik {

AssetServer::AssetServer(const AssetTable& table, std::string page_request)
    : table_(table), page_request_(std::move(page_request)) {
  page_ahead_ = std::async(std::launch::async, [this] { return resolve_asset(table_, page_request_); });
}

AssetResponse AssetServer::answer(std::string_view request_path) {
  if (page_ahead_.valid() && request_path == page_request_) return page_ahead_.get();
  return resolve_asset(table_, request_path);
}

}  // namespace ravik

// Request path to key, the lookup chain and the content type of asset responses.
#include "ravik/asset_resolver.hpp"

#include <array>
#include <cctype>
#include <vector>

#include "ravik/percent.hpp"
#include "ravik/utf8.hpp"

namespace ravik {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The end of the path counts as a separator, so the last part needs no code of its own. Empty
// parts are dropped: "a//b/" gives "a" and "b". The parts are views into `path` and live only as
// long as its text.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) out.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// A drive ("C:") or share ("\\server\share") prefix at the start of a path, as its text.
std::string_view path_prefix(std::string_view path) {
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return path.substr(0, 2);
  if (path.size() > 2 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2])) {
    // Scanning starts after the two leading separators and stops before the second one that
    // follows: "//srv/share/a" gives "//srv/share".
    std::size_t end = 2, seen = 0;
    while (end < path.size() && seen < 2) {
      if (is_separator(path[end]) && ++seen == 2) break;
      ++end;
    }
    return path.substr(0, end);
  }
  return {};
}

// Brings the different spellings of a path to one key with a leading slash and "/" as separator:
// "a\b//c/" becomes "/a/b/c". An empty path keeps its single slash and gives "/".
std::string key_of(std::string_view path) {
  const std::string_view prefix = path_prefix(path);
  std::string key(prefix);
  key += '/';
  for (std::string_view part : components(path.substr(prefix.size()))) {
    key += part;
    key += '/';
  }
  if (key.size() > 1) key.pop_back();
  return key;
}

std::string request_to_path(std::string_view request) {
  // The query and fragment are cut before decoding, so an encoded "%3F" or "%23" remains part of
  // the path. "/docs/a%20b/?x=1" ends up as "docs/a b", and "/" becomes empty and then
  // "index.html".
  request = request.substr(0, request.find_first_of("?#"));
  if (!request.empty() && request.back() == '/') request.remove_suffix(1);
  std::string path = decode_utf8_lossy(percent_decode(request));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

// Only `text` is folded to lower case, so `prefix` must already be in lower case.
bool starts_with_icase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// HTML by the opening tags that browsers recognise, after white space.
bool looks_like_html(const Bytes& body) {
  // Only the first 512 bytes are examined, however large the body is.
  std::string_view text(reinterpret_cast<const char*>(body.data()), std::min<std::size_t>(body.size(), 512));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  static constexpr std::array<std::string_view, 17> tags = {"<!doctype html", "<html", "<head", "<script", "<iframe",
                                                            "<h1", "<div", "<font", "<table", "<a", "<style",
                                                            "<title", "<b", "<body", "<br", "<p", "<!--"};
  for (std::string_view tag : tags) {
    // A tag that fails the check on its end does not stop the search: "<body>" starts with "<b"
    // but continues with "o", and is accepted later as "<body".
    if (!starts_with_icase(text, tag)) continue;
    if (tag == "<!--") return true;
    // A tag name must end here, not be the start of a longer one ("<a" is not "<abbr").
    if (text.size() > tag.size() && (text[tag.size()] == ' ' || text[tag.size()] == '>')) return true;
  }
  return false;
}

std::string mime_type(const Bytes& body, std::string_view path) {
  static constexpr std::uint8_t wasm_magic[] = {0x00, 'a', 's', 'm'};
  // The content decides before the name: a body that looks like HTML is sent as "text/html" even
  // when the path ends in ".js".
  if (body.size() >= 4 && std::equal(wasm_magic, wasm_magic + 4, body.begin())) return "application/wasm";
  if (looks_like_html(body)) return "text/html";
  // Without a separator, `find_last_of` gives npos, and adding 1 wraps to 0, so the whole path is
  // the name. Looking for the dot in the name alone keeps "v1.2/readme" from getting an extension.
  // The comparison below is case-sensitive.
  const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  const auto dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  if (extension == ".html") return "text/html";
  if (extension == ".js") return "text/javascript";
  if (extension == ".json") return "application/json";
  return "application/octet-stream";
}

}  // namespace

std::string asset_key(std::string_view request_path) { return key_of(request_to_path(request_path)); }

AssetResponse resolve_asset(const AssetTable& table, std::string_view request_path) {
  const std::string path = request_to_path(request_path);
  // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html", and the
  // first one present wins. The last makes an unknown path answer with the start page and status
  // 200.
  for (const std::string& key : {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"),
                                 std::string("/index.html")}) {
    if (auto body = table.get(key)) {
      // The type is worked out before the body is moved into the response, and from the requested
      // path rather than from the key that was found.
      std::string type = mime_type(*body, path);
      return AssetResponse{200, std::move(type), std::move(*body)};
    }
  }
  const std::string message = "asset not found: " + path;
  // Reached only when the table yields no "/index.html" either.
  return AssetResponse{500, "text/plain", Bytes(message.begin(), message.end())};
}

}  // namespace ravik

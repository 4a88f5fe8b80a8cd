// The two forms of the local origin and the navigation rule (see the header).
#include "ravik/local_origin.hpp"

namespace ravik {
namespace {

constexpr std::string_view secure_host = "localhost";
constexpr std::string_view plain_host = "plain.localhost";

bool below_origin(std::string_view url, std::string_view host) {
  const std::string origin = std::string(local_scheme) + "://" + std::string(host);
  if (!url.starts_with(origin)) return false;
  const std::string_view rest = url.substr(origin.size());
  // The host must end here, so "localhost.example" or "localhost:80" do not pass as "localhost".
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

std::string local_origin(bool secure_form) {
  return std::string(local_scheme) + "://" + std::string(secure_form ? secure_host : plain_host);
}

std::string local_page_url(bool secure_form, std::string_view page) {
  return local_origin(secure_form) + "/" + std::string(page);
}

bool is_local_url(std::string_view url) { return below_origin(url, secure_host) || below_origin(url, plain_host); }

bool may_navigate_to(std::string_view url) {
  if (is_local_url(url)) return true;
  if (url.starts_with("blob:")) return is_local_url(url.substr(5));
  return url == "about:blank" || url == "about:srcdoc";
}

}  // namespace ravik

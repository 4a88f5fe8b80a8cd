// The shell's local origin: where the pages of the asset table are served. It has a secure form, for
// windows configured with `use_https_scheme`, and a plain form; they are two origins, so the pages of
// the two forms keep separate local storage. Navigation never leaves these two origins.
#pragma once

#include <string>
#include <string_view>

namespace ravik {

inline constexpr std::string_view local_scheme = "ravik";

// "ravik://localhost" for the secure form, "ravik://plain.localhost" for the plain one.
std::string local_origin(bool secure_form);
// The address of a page below the local origin ("index.html" gives "<origin>/index.html").
std::string local_page_url(bool secure_form, std::string_view page);
// Whether `url` lies below either form of the local origin.
bool is_local_url(std::string_view url);
// Whether a page or a frame inside it may navigate to `url`: an address below the local origin, a
// blob address made by a page of it, or one of the empty documents "about:blank" and "about:srcdoc".
bool may_navigate_to(std::string_view url);

}  // namespace ravik

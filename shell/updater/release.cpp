// Reading and checking the release description (see release.h).
#include "shell/updater/release.h"

#include <nlohmann/json.hpp>

#include "shell/updater/base64.h"
#include "shell/updater/https_url.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

// Turns the feed's JSON text into a Release or throws UpdateError, working from the outer object
// down to each package entry. The lookup helpers take a `where` phrase that begins their error
// messages, so a failure names the part of the feed it came from. A package passes the https
// check, base64 decoding and the minisign parser before it is stored under its platform name, and
// running_platform() gives the name to look it up by.
const nlohmann::json& member(const nlohmann::json& object, const char* name, std::string_view where) {
  auto found = object.find(name);
  if (found == object.end())
    throw UpdateError(std::string(where) + " has no \"" + name + "\"");
  // A reference into `object`, so the parsed document must outlive its use.
  return *found;
}

std::string string_member(const nlohmann::json& object, const char* name, std::string_view where) {
  const nlohmann::json& value = member(object, name, where);
  if (!value.is_string()) throw UpdateError(std::string(where) + ": \"" + name + "\" is not a string");
  return value.get<std::string>();
}

ReleasePackage parse_package(const std::string& platform, const nlohmann::json& entry) {
  std::string where = "the package for " + platform;
  if (!entry.is_object()) throw UpdateError(where + " is not a JSON object");
  std::string url = string_member(entry, "url", where);
  if (!is_https_url(url)) throw UpdateError(where + " is not at an https address: \"" + url + "\"");
  std::string signature_file = decode_base64(string_member(entry, "signature", where), where + ": the signature");
  return ReleasePackage{std::move(url), minisign::parse_signature_file(signature_file)};
}

}  // namespace

Release parse_release_description(std::string_view json) {
  // With exceptions switched off, malformed text yields a discarded value, which is not an object,
  // so the check below reports syntax errors as UpdateError too.
  const nlohmann::json release = nlohmann::json::parse(json, nullptr, false);
  constexpr std::string_view where = "the release description";
  if (!release.is_object()) throw UpdateError("the release description is not a JSON object");
  Version version = Version::parse(string_member(release, "version", where));
  const nlohmann::json& platforms = member(release, "platforms", where);
  if (!platforms.is_object()) throw UpdateError("the release description: \"platforms\" is not a JSON object");

  Release result{std::move(version), {}};
  for (const auto& platform : platforms.items())
    result.packages.emplace(platform.key(), parse_package(platform.key(), platform.value()));
  return result;
}

// The name is fixed when the program is built: a 32-bit x86 Linux build asks for "linux-i686" even
// when it runs on a 64-bit system.
std::string running_platform() {
#if defined(__linux__)
  std::string os = "linux";
#elif defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "macos";
#else
#error "no platform name for this operating system"
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#elif defined(__arm__)
  return os + "-armv7";
#else
#error "no platform name for this architecture"
#endif
}

}  // namespace shell::updater

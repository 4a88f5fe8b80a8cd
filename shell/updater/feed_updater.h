// The updater over a signed release feed: one https endpoint serves the release description
// (release.h); its package for this platform is streamed into a file of its own, readable by this
// user only, in a folder made afresh for it, while its BLAKE2b digest is taken, verified against the
// configured minisign key (minisign.h) and only then handed to the installer. A package larger than
// the package limit is refused as soon as it is announced or has grown past it, so no feed can fill
// the disk. A package that fails is deleted with its folder; a started one is left where it is,
// since the installer runs from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "shell/updater/http_client.h"
#include "shell/updater/installer.h"
#include "shell/updater/settings.h"
#include "shell/updater/updater.h"

namespace shell::updater {

class FeedUpdater : public Updater {
 public:
  // The largest release description read; a feed is a few hundred bytes, so anything near this
  // is not one.
  static constexpr std::size_t max_release_description_bytes = 1 << 20;
  // The largest package downloaded; the program's installer is a small fraction of it.
  static constexpr std::uint64_t max_package_bytes = std::uint64_t(512) << 20;

  FeedUpdater(UpdaterSettings settings, Version running_version, std::shared_ptr<HttpClient> client,
              std::shared_ptr<Installer> installer, std::filesystem::path download_parent,
              std::uint64_t package_limit = max_package_bytes);

  std::optional<Update> check() override;
  void download_and_install(const Update& update, const ChunkCallback& on_chunk,
                            const FinishedCallback& on_finished) override;

 private:
  UpdaterSettings settings_;
  Version running_version_;
  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<Installer> installer_;
  std::filesystem::path download_parent_;
  std::uint64_t package_limit_;
};

// The updater of the running program, from the settings JSON of the application context
// (settings.h) and the program's version: libcurl with the system's certificate authorities (or
// only those of `ca_file`, for a test's own feed), this platform's installer and the system's
// temporary folder. Throws UpdateError for invalid settings or an invalid version. Its transfers
// end early once `stop` is requested (CurlHttpClient::Options).
std::shared_ptr<Updater> make_updater(std::string_view settings_json, std::string_view running_version,
                                      std::stop_token stop = {},
                                      std::optional<std::filesystem::path> ca_file = std::nullopt);

}  // namespace shell::updater

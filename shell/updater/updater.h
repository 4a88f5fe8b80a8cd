// The shell's updater as the program uses it: ask whether the feed offers a release newer than the
// running one, then download, verify and install it. The program sees only this interface;
// FeedUpdater (feed_updater.h) is the implementation, and tests of the program's update sequence
// put their own in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/updater/minisign.h"
#include "shell/updater/version.h"

namespace shell::updater {

// A newer release for this platform: its version, the package address and the package's signature.
struct Update {
  Version version;
  std::string url;
  minisign::Signature signature;
};

class Updater {
 public:
  using ChunkCallback = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> total)>;
  using FinishedCallback = std::function<void()>;

  virtual ~Updater() = default;

  // An update when the feed offers a strictly newer version than the running one, nothing when
  // it does not. Throws UpdateError when the feed cannot be read or is not a valid description.
  virtual std::optional<Update> check() = 0;

  // Downloads the package (calling `on_chunk` per received chunk and `on_finished` once it is
  // complete), verifies its signature against the configured key and starts its installer.
  // Throws UpdateError when any of these fails; the installer is never started for a package that
  // did not verify.
  virtual void download_and_install(const Update& update, const ChunkCallback& on_chunk,
                                    const FinishedCallback& on_finished) = 0;
};

}  // namespace shell::updater

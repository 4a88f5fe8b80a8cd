// The last step of an update: hand a downloaded package, whose signature has already been
// verified, to whatever installs it on this platform. An interface, so the updater can be
// exercised without starting anything; LinuxInstaller is the Linux form.
#pragma once

#include <filesystem>

namespace shell::updater {

class Installer {
 public:
  virtual ~Installer() = default;

  // Starts the installation of `package`. Throws UpdateError when it cannot be started.
  virtual void start(const std::filesystem::path& package) = 0;
};

}  // namespace shell::updater

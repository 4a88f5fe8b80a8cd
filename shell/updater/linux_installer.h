// The Linux installer: a package is a self-contained executable (a self-extracting installer or an
// AppImage) that installs or replaces the program on its own. It is made executable for its owner
// and started with no arguments as a process of its own session, detached from this one (it is
// never waited for and outlives the program), with its standard streams on /dev/null so that it
// writes nothing into the program's. Starting it fails only when it cannot be executed at all.
#pragma once

#include "shell/updater/installer.h"

namespace shell::updater {

class LinuxInstaller : public Installer {
 public:
  void start(const std::filesystem::path& package) override;
};

}  // namespace shell::updater

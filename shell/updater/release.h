// The release description that the update endpoint serves: a JSON object
//
//   {
//     "version": "1.2.0",
//     "platforms": {
//       "linux-x86_64": {
//         "url": "https://…/ZARNI3D-tuvel-1.2.0-x86_64.run",
//         "signature": "<base64 of the package's minisign signature file>"
//       },
//       "windows-x86_64": { … }
//     }
//   }
//
// `version` is the latest release as a strict semantic version. `platforms` maps an
// "<os>-<architecture>" name (os: linux, windows, macos; architecture: x86_64, aarch64, …) to the
// package for that platform, its https address and its signature, encoded like the public key of
// the settings. Other members (release notes, dates) are ignored, so a feed may carry them. Every
// package entry must be well formed, whether or not it is the running platform's: a feed that is
// broken anywhere is not trusted anywhere.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "shell/updater/minisign.h"
#include "shell/updater/version.h"

namespace shell::updater {

struct ReleasePackage {
  std::string url;
  minisign::Signature signature;
};

struct Release {
  Version version;
  std::map<std::string, ReleasePackage> packages;  // by platform name
};

// Throws UpdateError for anything that is not a release description of the form above.
Release parse_release_description(std::string_view json);

// The platform name of this build, the key under which it looks for its package.
std::string running_platform();

}  // namespace shell::updater

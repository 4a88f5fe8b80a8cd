// The Linux installer starts the package as a detached process that writes nothing into the
// program's streams, and reports packages that cannot be started.
#include "shell/updater/linux_installer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "shell/updater/testing/tools.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

using namespace std::chrono_literals;

TEST(LinuxInstaller, StartsThePackageDetached) {
  testing::TempFolder folder;
  std::filesystem::path package = folder / "ZARNI3D-tuvel-1.0.1.run";
  std::filesystem::path marker = folder / "installed";
  // Writes to both streams first, then records its argument count and its session.
  testing::write_file(package, "#!/bin/sh\necho out; echo err >&2\n"
                               "echo \"$# $(awk '{print $6}' /proc/$$/stat)\" > '" + marker.string() + ".tmp'\n"
                               "mv '" + marker.string() + ".tmp' '" + marker.string() + "'\n");
  ::testing::internal::CaptureStderr();
  LinuxInstaller().start(package);
  ASSERT_TRUE(testing::wait_for_file(marker, 10s));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  std::istringstream record(testing::read_file(marker));
  int arguments = -1;
  pid_t session = 0;
  record >> arguments >> session;
  EXPECT_EQ(arguments, 0);
  EXPECT_NE(session, getsid(0)) << "the package should run in a session of its own";
  EXPECT_EQ(std::filesystem::status(package).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(LinuxInstaller, ReportsPackagesThatCannotStart) {
  testing::TempFolder folder;
  testing::write_file(folder / "not-a-program", "just text\n");
  for (const std::filesystem::path& package : {folder / "not-a-program", folder / "missing"}) {
    SCOPED_TRACE(package.string());
    EXPECT_THROW(LinuxInstaller().start(package), UpdateError);
  }
}

}  // namespace
}  // namespace shell::updater

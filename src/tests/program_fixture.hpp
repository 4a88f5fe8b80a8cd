// The program as the host would build it, on the recording host: its plugin, state, command hook and
// permission tables, with a settable clock, captured diagnostics and fresh cache and download folders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands.hpp"
#include "fake_host.hpp"
#include "open_file.hpp"
#include "permission_tables.hpp"
#include "program.hpp"
#include "ravik/plugins.hpp"
#include "temp_dir.hpp"

namespace quvo::testing {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::create_directories(dir / "downloads");
    host.cache_dir = dir / "cache";
    host.download_dir = dir / "downloads";
    host.windows["main"] = {"ZARNI3D tuvel"};
  }

  void SetUp() override { app = build_program(); }

  // The program; without its plugin, the Android state is missing.
  std::unique_ptr<ravik::App> build_program(bool with_program_plugin = true) {
    ravik::Builder builder;
    builder.plugin(ravik::dialog_plugin()).plugin(ravik::fs_plugin());
    if (with_program_plugin) {
      install_program(builder);
    } else {
      builder.manage(std::make_shared<GuardedOpenFileState>());
      builder.on_command(invoke_handler);
    }
    ravik::ShellSettings settings;
    settings.product_name = "ZARNI3D tuvel";
    settings.permissions = permission_tables();
    settings.clock = [this] { return now; };
    settings.diagnostics = [this](std::string_view line) {
      std::lock_guard lock(diagnostics_mutex);
      diagnostics.emplace_back(line);
    };
    return builder.build(host, std::move(settings));
  }

  ravik::Reply call(std::string command, ravik::json body = ravik::json::object(), std::string window = "main") {
    return ravik::testing::invoke_and_wait(*app, ravik::testing::make_call(std::move(command), std::move(body),
                                                                          std::move(window)));
  }
  // The reply as one text: the JSON text, or "error: " and the rejection.
  static std::string text(const ravik::Reply& reply) {
    return reply.is_error() ? "error: " + reply.error() : reply.json_text();
  }

  ravik::testing::TempDir dir;
  ravik::testing::FakeHost host;
  std::chrono::steady_clock::time_point now{};
  std::mutex diagnostics_mutex;
  std::vector<std::string> diagnostics;
  std::unique_ptr<ravik::App> app;
};

}  // namespace quvo::testing

// Routing of page calls and the builder's order of set-up.
#include <gtest/gtest.h>

#include "fake_host.hpp"
#include "ravik/app.hpp"

namespace ravik {
namespace {

using testing::FakeHost;
using testing::invoke_and_wait;
using testing::make_call;

// Builds apps on a recording host and checks where calls end up and when plugins are set up. A
// plugin call must pass the permission tables before a handler is looked up, while other commands
// go to the hook. The last test covers shared state, which must be registered before plugin set-up
// reads it.
TEST(App, RoutesPluginCallsThroughTheTablesAndOwnCommandsToTheHook) {
  FakeHost host;
  host.windows["main"] = {"ZARNI3D tuvel"};
  ShellSettings settings;
  settings.permissions.allowed["plugin:window|minimize"] = {Grant{std::nullopt, {"*"}, {}}};
  // Permitted but without a handler, which separates "not found" from "not allowed by ACL" in the
  // cases below.
  settings.permissions.allowed["plugin:menu|new"] = {Grant{std::nullopt, {"*"}, {}}};
  std::vector<std::string> hooked;
  auto hook = [&](Invoke& invoke) {
    hooked.push_back(invoke.call.command);
    // Returning false passes the command on, and it is then answered as not found.
    if (invoke.call.command != "mine") return false;
    invoke.resolver.resolve("handled");
    return true;
  };
  auto app = Builder().on_command(hook).build(host, std::move(settings));

  const std::pair<const char*, const char*> cases[] = {
      {"plugin:window|minimize", "null"},
      {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"plugin:menu|new", "command plugin:menu|new not found"},
      {"mine", "\"handled\""},
      {"Mine", "command Mine not found"},
  };
  for (const auto& [command, expected] : cases) {
    Reply reply = invoke_and_wait(*app, make_call(command));
    // Values are compared as JSON text, so the string result keeps its quotes and an empty result
    // reads null.
    EXPECT_EQ(reply.is_error() ? reply.error() : reply.value().dump(), expected) << command;
  }
  // No plugin command reaches the hook, whether it was run, refused or not found.
  EXPECT_EQ(hooked, (std::vector<std::string>{"mine", "Mine"}));
  EXPECT_EQ(host.window_calls, (std::vector<std::string>{"main minimize"}));
}

TEST(App, PluginCallsFromForeignPagesAreRefused) {
  FakeHost host;
  ShellSettings settings;
  settings.permissions.allowed["plugin:window|minimize"] = {Grant{std::nullopt, {"*"}, {}}};
  auto app = Builder().build(host, std::move(settings));
  auto call = make_call("plugin:window|minimize");
  // The "*" pattern fits the window, so the foreign origin alone causes the refusal.
  call.local_origin = false;
  EXPECT_EQ(invoke_and_wait(*app, call).error(), "Command plugin:window|minimize not allowed by ACL");
}

TEST(App, BuilderRegistersStateThenSetsUpPluginsInOrder) {
  struct Counter {
    int value;
  };
  FakeHost host;
  std::vector<std::string> order;
  // The first plugin is added before the Counter yet reads its value 1, so set-up has to wait for
  // build, after every manage call.
  auto app = Builder()
                 .plugin({"first", [&](App& a) { order.push_back("first:" + std::to_string(a.state<Counter>().value)); }})
                 .manage(std::make_shared<Counter>(Counter{1}))
                 .plugin({"second", [&](App& a) {
                            // A second state of the same type is turned down and the first stays,
                            // which the value 1 confirms below.
                            EXPECT_FALSE(a.states().manage(std::make_shared<Counter>(Counter{2})));
                            order.push_back("second");
                          }})
                 .build(host, ShellSettings{});
  EXPECT_EQ(order, (std::vector<std::string>{"first:1", "second"}));
  EXPECT_EQ(app->state<Counter>().value, 1);
  EXPECT_EQ(app->try_state<std::string>(), nullptr);
}

}  // namespace
}  // namespace ravik

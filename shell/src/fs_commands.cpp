// Whole-file reading, writing and removal for the page's bridge. The path is checked on the main
// thread against the file-access rules and the call's scopes; the disk work runs on the blocking pool
// with the canonical path, and tells the rules what it wrote and removed (see file_access.hpp).
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ravik/arg_reader.hpp"
#include "ravik/async_command.hpp"
#include "ravik/file_io.hpp"
#include "ravik/os_error.hpp"
#include "ravik/percent.hpp"
#include "ravik/plugins.hpp"

namespace ravik {
namespace {
namespace fs = std::filesystem;

// A base directory named by the call's options (`baseDir`), if any.
Result<std::optional<BaseDirectory>> base_directory(const json& options) {
  if (!options.is_object() || !options.contains("baseDir") || options["baseDir"].is_null()) {
    return std::optional<BaseDirectory>();
  }
  if (auto which = base_directory_numbered(options["baseDir"])) return which;
  return fail("unknown base directory " + options["baseDir"].dump());
}

// The absolute path a call means: the path itself, or a relative name below its base directory.
Result<std::string> target_path(App& app, const std::string& path, const json& options) {
  auto base = base_directory(options);
  if (!base) return std::move(base).take_error();
  if (!*base) return path;
  if (path.empty() || fs::path(path).is_absolute()) return fail("path not allowed: " + path);
  auto dir = app.host().directory(**base);
  if (!dir) return fail("base directory not available");
  return (*dir / path).string();
}

// Reads `path` and the optional `options` of a JSON call and checks the target.
Result<CheckedPath> checked_target(Invoke& invoke, Access access) {
  auto path = ArgReader(invoke.call.command, invoke.call.payload).string("path");
  if (!path) return std::move(path).take_error();
  const json& body = std::get<json>(invoke.call.payload);
  auto target = target_path(*invoke.app, *path, body.value("options", json()));
  if (!target) return std::move(target).take_error();
  return invoke.app->files().check(*target, access, invoke.app->permissions().scope_of(invoke.grants, "fs"));
}

void read_file(Invoke&& invoke) {
  auto target = checked_target(invoke, Access::Read);
  if (!target) return invoke.resolver.reject(target.error());
  answer_from_blocking_task(std::make_shared<Invoke>(std::move(invoke)), [path = std::move(target)->path]() -> Result<Bytes> {
    auto data = read_whole_file(path);
    if (!data) return fail("failed to read " + path.string() + ": " + data.error());
    return Bytes(data->begin(), data->end());
  });
}

// With the option `freeName` a write never replaces a file: the name is taken as it is when it is
// free, else the first free "name (n).ext" beside it; the answer is the path written.
void write_under_free_name(Invoke&& invoke, const fs::path& target, CommandScope scope, std::shared_ptr<Bytes> bytes) {
  FileAccess& files = invoke.app->files();
  answer_from_blocking_task(std::make_shared<Invoke>(std::move(invoke)),
                            [target, scope = std::move(scope), bytes, &files]() -> Result<std::string> {
                              auto allowed = [&](const fs::path& candidate) -> Status {
                                auto checked = files.check(candidate.string(), Access::Write, scope);
                                if (!checked) return std::move(checked).take_error();
                                return {};
                              };
                              std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                              auto written = create_under_free_name(target.parent_path(), target.filename().string(), data, allowed);
                              if (!written) return fail("failed to write " + target.string() + ": " + written.error());
                              files.note_written(*written);
                              return written->string();
                            });
}

void write_file(Invoke&& invoke) {
  auto* data = std::get_if<Bytes>(&invoke.call.payload);
  auto path_header = invoke.call.headers.find("path");
  if (!data || path_header == invoke.call.headers.end()) {
    return invoke.resolver.reject("write_file expects the file's bytes as the body and its path in the header path");
  }
  json options;
  if (auto h = invoke.call.headers.find("options"); h != invoke.call.headers.end()) {
    options = json::parse(h->second, nullptr, false);
    if (options.is_discarded()) return invoke.resolver.reject("write_file: the header options is no JSON");
  }
  auto target = target_path(*invoke.app, percent_decode(path_header->second), options);
  if (!target) return invoke.resolver.reject(target.error());
  const CommandScope scope = invoke.app->permissions().scope_of(invoke.grants, "fs");
  auto bytes = std::make_shared<Bytes>(std::move(*data));
  FileAccess& files = invoke.app->files();
  if (options.is_object() && options.value("freeName", false) == true) {
    // Refused at once unless the name is allowed or only taken (then another name is looked for).
    auto canonical = canonical_path(*target);
    std::error_code ec;
    auto checked = files.check(*target, Access::Write, scope);
    if (!canonical || (!checked && !fs::exists(fs::symlink_status(*canonical, ec)))) {
      return invoke.resolver.reject("path not allowed: " + *target);
    }
    return write_under_free_name(std::move(invoke), *canonical, std::move(scope), std::move(bytes));
  }
  auto checked = files.check(*target, Access::Write, scope);
  if (!checked) return invoke.resolver.reject(checked.error());
  answer_from_blocking_task(std::make_shared<Invoke>(std::move(invoke)),
                            [to = std::move(checked).value(), bytes, &files]() -> Result<std::monostate> {
                              std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                              const WriteMode mode = to.create_new ? WriteMode::CreateNew : WriteMode::Replace;
                              if (auto status = write_whole_file(to.path, data, mode); !status) {
                                return fail("failed to write " + to.path.string() + ": " + status.error());
                              }
                              files.note_written(to.path);
                              return std::monostate{};
                            });
}

void remove_file(Invoke&& invoke) {
  auto target = checked_target(invoke, Access::Remove);
  if (!target) return invoke.resolver.reject(target.error());
  FileAccess& files = invoke.app->files();
  answer_from_blocking_task(std::make_shared<Invoke>(std::move(invoke)),
                            [path = std::move(target)->path, &files]() -> Result<std::monostate> {
                              if (::unlink(path.c_str()) != 0) {
                                return fail("failed to remove " + path.string() + ": " + last_os_error_text());
                              }
                              files.note_removed(path);
                              return std::monostate{};
                            });
}

}  // namespace

Plugin fs_plugin() {
  return {"fs", [](App& app) {
            CommandTable& table = app.module_commands();
            table["plugin:fs|read_file"] = read_file;
            table["plugin:fs|write_file"] = write_file;
            table["plugin:fs|remove"] = remove_file;
          }};
}

}  // namespace ravik

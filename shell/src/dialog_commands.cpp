// The open and save dialogs of the page's bridge. What the user picks becomes reachable for the
// shell's file calls (read for opened files, write for the save target), and nothing else does.
#include <memory>
#include <string>

#include "ravik/plugins.hpp"
#include "ravik/save_name.hpp"

namespace ravik {
namespace {

// Checks the options of an open or save call, shows the host's dialog and answers the call from
// the dialog's callback. Both handlers read their options first, so a malformed one rejects the
// call before a dialog appears. The callback allows the picked paths before it resolves, so the
// page can use a path as soon as it receives one. An option given as null counts as absent
// throughout.
const json* member(const Invoke& invoke, const char* key) {
  const auto* body = std::get_if<json>(&invoke.call.payload);
  if (!body || !body->is_object()) return nullptr;
  auto it = body->find(key);
  return it == body->end() || it->is_null() ? nullptr : &*it;
}

// The outer result separates a wrong type from a usable call, the inner optional an absent option
// from a given one; an empty string counts as given.
Result<std::optional<std::string>> optional_string(const Invoke& invoke, const char* key) {
  const json* v = member(invoke, key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return fail(std::string("dialog option ") + key + " must be a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::vector<DialogFilter>> filters(const Invoke& invoke) {
  std::vector<DialogFilter> out;
  const json* v = member(invoke, "filters");
  if (!v) return out;
  auto bad = fail("dialog option filters must be a list of {name, extensions}");
  if (!v->is_array()) return bad;
  for (const json& f : *v) {
    // f is const, and operator[] on a const object must not be used with a missing key. value()
    // with a null default turns a missing key into a failed type test, so the lookups below find
    // their keys.
    if (!f.is_object() || !f.value("name", json()).is_string() || !f.value("extensions", json()).is_array()) return bad;
    DialogFilter filter{f["name"].get<std::string>(), {}};
    for (const json& e : f["extensions"]) {
      if (!e.is_string()) return bad;
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// The options both dialogs take: filters, the default path and the title.
template <class Options>
Status read_common_options(const Invoke& invoke, Options& options) {
  auto list = filters(invoke);
  if (!list) return std::move(list).take_error();
  auto default_path = optional_string(invoke, "defaultPath");
  if (!default_path) return std::move(default_path).take_error();
  auto title = optional_string(invoke, "title");
  if (!title) return std::move(title).take_error();
  // The three fields are set only once all of them have been read, so a failure leaves them as
  // they were.
  options.filters = std::move(list).value();
  options.default_path = std::move(default_path).value();
  options.title = std::move(title).value();
  return {};
}

void open_dialog(Invoke&& invoke) {
  OpenDialogOptions options;
  const json* multiple = member(invoke, "multiple");
  if (multiple && !multiple->is_boolean()) return invoke.resolver.reject("dialog option multiple must be a boolean");
  options.multiple = multiple && multiple->get<bool>();
  if (auto status = read_common_options(invoke, options); !status) return invoke.resolver.reject(status.error());

  App& app = *invoke.app;
  // The callback keeps its own share of the resolver, because invoke may be gone by the time the
  // user answers.
  auto resolver = std::make_shared<Resolver>(std::move(invoke.resolver));
  app.host().open_dialog(invoke.call.window, options, [&app, resolver, multiple = options.multiple](
                                                          Result<std::optional<std::vector<std::string>>> chosen) {
    if (!chosen) return resolver->reject(chosen.error());
    // No choice and an empty list both answer null, not an error; this also guarantees that
    // front() below has an element.
    if (!*chosen || (*chosen)->empty()) return resolver->resolve(nullptr);
    for (const auto& path : **chosen) app.files().allow_picked(path, Access::Read);
    // The shape follows the request, not the number of files: with multiple, even one file comes
    // as a list.
    if (multiple) resolver->resolve(**chosen);
    else resolver->resolve((**chosen).front());
  });
}

void save_dialog(Invoke&& invoke) {
  SaveDialogOptions options;
  if (auto status = read_common_options(invoke, options); !status) return invoke.resolver.reject(status.error());

  App& app = *invoke.app;
  auto resolver = std::make_shared<Resolver>(std::move(invoke.resolver));
  app.host().save_dialog(invoke.call.window, options, [&app, resolver, filters = options.filters](
                                                          Result<std::optional<std::string>> chosen) {
    if (!chosen) return resolver->reject(chosen.error());
    if (!*chosen) return resolver->resolve(nullptr);
    // The host has settled the extension before its overwrite question; a host that has not gets
    // it here, so the page writes exactly the file the user was asked about.
    const std::string path = with_filter_extension(**chosen, filters);
    // The completed path is allowed, not the one the host returned: with the filter extension pdf,
    // a pick of /a/report allows /a/report.pdf and answers with that same string.
    app.files().allow_picked(path, Access::Write);
    resolver->resolve(path);
  });
}

}  // namespace

// The two calls enter the table when the function in the returned plugin runs with the app, not
// when this is called.
Plugin dialog_plugin() {
  return {"dialog", [](App& app) {
            app.module_commands()["plugin:dialog|open"] = open_dialog;
            app.module_commands()["plugin:dialog|save"] = save_dialog;
          }};
}

}  // namespace ravik

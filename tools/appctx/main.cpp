// appctx: generates the application context from the context configuration and the built page.
//
//   appctx --config app-context.json --page-dir build/app/tuvel --out-dir DIR
//          [--update-endpoint URL] [--update-pubkey KEY] [--quality 0-11]
//
// Writes DIR/app_context.cpp and DIR/context.bin (see emit.hpp). It runs on every build but returns
// at once when nothing it reads has changed since its last run (a fingerprint of the inputs' names,
// sizes and times is kept in DIR), and it rewrites an output only when its content changes, so an
// unchanged front-end causes no recompilation.
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "assets.hpp"
#include "config.hpp"
#include "emit.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the generator as a command: it collects option pairs, loads the configuration, lists the
// page files and compares a fingerprint of these inputs with the one stored by the last run. If
// they differ or an output is gone, it decodes the icon, packs the assets, lays out the data and
// writes the data file, the source and finally the fingerprint. A stamp covers name, size and
// modification time, and a missing file gets a text of its own.
std::string file_stamp(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return file.string() + " missing\n";
  return file.string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// A file that cannot be opened reads as empty. On a first run the stored fingerprint is therefore
// empty and matches no real one.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Equal content leaves the file and its modification time untouched. Otherwise a sibling file is
// written and renamed over the target, so a reader does not meet a half-written output.
bool write_if_changed(const fs::path& file, std::string_view content) {
  if (fs::exists(file) && read_all(file) == content) return true;
  const fs::path partial = file.string() + ".partial";
  {
    // The enclosing block closes the stream, and so flushes it, before the rename.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(partial, file, ec);
  return !ec;
}

// Returns 0 when the outputs are up to date or written, 1 when an input or output fails, and 2 for
// a missing option.
int run(const std::map<std::string, std::string>& args) {
  for (const char* required : {"--config", "--page-dir", "--out-dir"}) {
    if (!args.contains(required)) {
      std::cerr << "appctx: " << required << " is required\n";
      return 2;
    }
  }
  const fs::path config_file = args.at("--config"), page_dir = args.at("--page-dir"), out_dir = args.at("--out-dir");
  const appctx::Overrides overrides{args.contains("--update-endpoint") ? args.at("--update-endpoint") : "",
                                    args.contains("--update-pubkey") ? args.at("--update-pubkey") : ""};
  const int quality = args.contains("--quality") ? std::stoi(args.at("--quality")) : 9;

  // Loaded before the fingerprint is built, because the configuration names the icon and scripts
  // to be stamped.
  auto config = appctx::load_config(config_file, overrides);
  if (!config) {
    std::cerr << "appctx: " << config_file.string() << ": " << config.error() << "\n";
    return 1;
  }
  auto files = appctx::page_files(page_dir);
  if (!files) {
    std::cerr << "appctx: " << files.error() << "\n";
    return 1;
  }

  // Holds the configuration's whole text but only stamps of the other files. The running
  // executable is stamped too, so a rebuilt generator makes its outputs anew.
  std::string fingerprint = read_all(config_file) + overrides.update_endpoint + "\n" + overrides.update_pubkey + "\n" +
                            std::to_string(quality) + "\n" + file_stamp("/proc/self/exe") +
                            file_stamp(config->window_icon);
  for (const auto& script : config->page_scripts) fingerprint += file_stamp(script);
  for (const auto& file : *files) fingerprint += file_stamp(file);
  const fs::path source = out_dir / "app_context.cpp", data_file = out_dir / "context.bin";
  const fs::path fingerprint_file = out_dir / "inputs.fingerprint";
  if (fs::exists(source) && fs::exists(data_file) && read_all(fingerprint_file) == fingerprint) return 0;

  auto icon = appctx::read_png_rgba(config->window_icon);
  if (!icon) {
    std::cerr << "appctx: " << icon.error() << "\n";
    return 1;
  }
  auto assets = appctx::pack_assets(page_dir, quality);
  if (!assets) {
    std::cerr << "appctx: " << assets.error() << "\n";
    return 1;
  }
  auto data = appctx::lay_out_data(*icon, config->page_scripts, *assets);
  if (!data) {
    std::cerr << "appctx: " << data.error() << "\n";
    return 1;
  }
  fs::create_directories(out_dir);
  const std::string data_bytes(data->bytes.begin(), data->bytes.end());
  // An absolute path keeps the generated source's reference independent of the directory the
  // compiler runs in.
  const fs::path absolute_data = fs::absolute(data_file);
  // The fingerprint goes last: if an earlier write fails, the old one stays and the next run tries
  // again.
  if (!write_if_changed(data_file, data_bytes) ||
      !write_if_changed(source, appctx::emit_source(*config, *icon, *data, *assets, absolute_data)) ||
      !write_if_changed(fingerprint_file, fingerprint)) {
    std::cerr << "appctx: cannot write into " << out_dir.string() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  // An even argc means an option without its value: "--config a.json --quality" makes four with
  // the program name.
  if (argc % 2 == 0) {
    std::cerr << "appctx: options take one value each\n";
    return 2;
  }
  return run(args);
}

// Loading the engine half: dlopen with every symbol bound at once, so that a broken library fails
// here, with its message, and not half-way through a request.
#include "engine_library.hpp"

#include <dlfcn.h>

namespace quvo::maniquvo_cli {

std::optional<EngineLibrary> load_engine_library(const std::filesystem::path& file, std::string& error) {
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = ::dlerror();
    return std::nullopt;
  }
  EngineLibrary entries{};
  entries.run_one_request = reinterpret_cast<decltype(entries.run_one_request)>(::dlsym(library, run_one_request_entry));
  entries.serve = reinterpret_cast<decltype(entries.serve)>(::dlsym(library, serve_entry));
  if (!entries.run_one_request || !entries.serve) {
    error = file.string() + ": ohne " + run_one_request_entry + " und " + serve_entry;
    ::dlclose(library);
    return std::nullopt;
  }
  return entries;
}

}  // namespace quvo::maniquvo_cli

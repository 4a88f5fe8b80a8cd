// Temporary directories below the system's temporary folder, made with mkdtemp.
#include "temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ravik::testing {

// Ties a uniquely named directory to the life of one object: the constructor makes it and the
// destructor removes the tree. The file helpers work on any path and use binary mode, so bytes are
// kept unchanged.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravik-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has written the real name into `pattern`; canonical then resolves symbolic links in
  // it.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  // The filesystem calls below report through this code instead of throwing, since an exception
  // leaving a destructor ends the program.
  std::error_code ec;
  // Tests may leave read-only entries; make everything writable before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ravik::testing

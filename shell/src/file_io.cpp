// Whole-file I/O on plain descriptors, so that each failure keeps the system's error number.
#include "ravik/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "ravik/os_error.hpp"
#include "ravik/unique_fd.hpp"

namespace ravik {

namespace {

Status regular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  return {};
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(last_os_error_text());
  if (auto kind = regular(st); !kind) return std::move(kind).take_error();
  // Should the name have been replaced by a FIFO or device since, the open must not wait for a
  // writer nor make it the controlling terminal; the kind is checked again on what was opened.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return fail(last_os_error_text());
  if (::fstat(fd.get(), &st) != 0) return fail(last_os_error_text());
  if (auto kind = regular(st); !kind) return std::move(kind).take_error();
  std::string data;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_os_error_text());
    if (n == 0) return data;
    data.append(buf, std::size_t(n));
  }
}

Status write_whole_file(const std::filesystem::path& path, std::string_view data, WriteMode mode) {
  const int how = mode == WriteMode::CreateNew ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | how, 0666));
  if (!fd) return fail(last_os_error_text());
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_os_error_text());
    if (n == 0) return fail("failed to write whole buffer");
    done += std::size_t(n);
  }
  if (::close(fd.release()) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace ravik

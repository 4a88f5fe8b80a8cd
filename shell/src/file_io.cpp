// Whole-file I/O on plain descriptors, so that each failure keeps the system's error number.
#include "ravik/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "ravik/os_error.hpp"
#include "ravik/unique_fd.hpp"

namespace ravik {

namespace {

Status regular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(std::string(not_regular_file_text));
  return {};
}

}  // namespace

bool write_protected(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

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

namespace {

// Writes all of `data` to `fd`, flushes it to the disk and closes it.
Status write_flushed(UniqueFd fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_os_error_text());
    if (n == 0) return fail("failed to write whole buffer");
    done += std::size_t(n);
  }
  if (::fsync(fd.get()) != 0) return fail(last_os_error_text());
  if (::close(fd.release()) != 0) return fail(last_os_error_text());
  return {};
}

// Creates `path` with `data`; on failure nothing is left behind, and errno tells why.
Status create_file(const std::filesystem::path& path, std::string_view data) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666));
  if (!fd) return fail(last_os_error_text());
  if (auto status = write_flushed(std::move(fd), data); !status) {
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return status;
  }
  return {};
}

// A name for the new file beside `path` that no one else uses now.
std::filesystem::path beside(const std::filesystem::path& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long mixed = (unsigned long long)stamp * 1000003ull ^ ((unsigned long long)::getpid() << 20) ^
                                   (counter.fetch_add(1) * 7919ull) ^ attempt;
  return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(mixed % 1000000007ull) + ".part");
}

Status replace_file(const std::filesystem::path& path, std::string_view data) {
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (auto kind = regular(old); !kind) return std::move(kind).take_error();
    if (write_protected(path)) return fail(os_error_text(EACCES));
  }
  UniqueFd fd;
  std::filesystem::path temporary;
  for (unsigned attempt = 0; !fd; ++attempt) {
    temporary = beside(path, attempt);
    fd = UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666));
    if (!fd && (errno != EEXIST || attempt >= 100)) return fail(last_os_error_text());
  }
  auto discard = [&](Status status) {
    ::unlink(temporary.c_str());
    return status;
  };
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return discard(fail(last_os_error_text()));
  if (auto status = write_flushed(std::move(fd), data); !status) return discard(std::move(status));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard(fail(last_os_error_text()));
  // The rename itself reaches the disk with the folder's entry.
  UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return {};
}

}  // namespace

Status write_whole_file(const std::filesystem::path& path, std::string_view data, WriteMode mode) {
  return mode == WriteMode::CreateNew ? create_file(path, data) : replace_file(path, data);
}

std::string numbered_file_name(const std::string& name, int n) {
  const std::filesystem::path path(name);
  return path.stem().string() + " (" + std::to_string(n) + ")" + path.extension().string();
}

Result<std::filesystem::path> create_under_free_name(const std::filesystem::path& folder, const std::string& name,
                                                     std::string_view data,
                                                     const std::function<Status(const std::filesystem::path&)>& allowed) {
  constexpr int most_names = 10000;
  for (int n = 0; n < most_names; ++n) {
    const std::filesystem::path candidate = folder / (n == 0 ? name : numbered_file_name(name, n));
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    if (auto status = allowed(candidate); !status) return std::move(status).take_error();
    auto status = create_file(candidate, data);
    if (status) return candidate;
    // Taken meanwhile: on to the next name.
    if (errno != EEXIST) return std::move(status).take_error();
  }
  return fail("no free name for " + name);
}

}  // namespace ravik

// Check, download, verification and installer start of the feed updater (see feed_updater.h).
#include "shell/updater/feed_updater.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/updater/curl_http_client.h"
#include "shell/updater/linux_installer.h"
#include "shell/updater/release.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

// A folder only this user can enter, made afresh for one download and removed with everything in
// it unless the download is kept.
class DownloadFolder {
 public:
  explicit DownloadFolder(const std::filesystem::path& parent) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string of its own,
    // and `pattern` holds the real folder name only once the call has succeeded. The folder gets
    // mode 0700. When the call fails the constructor throws, so the destructor never runs and
    // nothing is removed.
    std::string pattern = (parent / "quvo3d-update-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw UpdateError("cannot make a download folder in " + parent.string() + ": " + std::strerror(errno));
    path_ = pattern;
  }
  // A copy would remove the folder while the other object still hands out its path.
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;
  ~DownloadFolder() {
    // The destructor also runs while a failed download's exception unwinds, so a removal error
    // goes into `ignored` instead of being thrown as a second exception.
    std::error_code ignored;
    if (!kept_) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// The package file, created anew for this user alone; no link or file already there is followed.
class PackageFile {
 public:
  explicit PackageFile(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) throw UpdateError("cannot create " + path_.string() + ": " + std::strerror(errno));
  }
  // Two owners of one descriptor would close it twice, the second time perhaps hitting an
  // unrelated file that had been given the same number.
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile() {
    // Still open here only when the download was abandoned before close(); the result does not
    // matter then, since the file goes away with its folder.
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view data) {
    // A write may take only part of the data: of 16384 bytes it may accept 10000, and the next
    // round offers the remaining 6384. An interrupted call is repeated with nothing removed. A
    // result of 0 sets no errno, so it is reported as EIO rather than looping forever.
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw UpdateError("cannot write " + path_.string() + ": " + std::strerror(n < 0 ? errno : EIO));
      data.remove_prefix(std::size_t(n));
    }
  }
  void close() {
    // The member is cleared before closing, so that a close that fails and throws is not followed
    // by a second close of the same number in the destructor. The failure is reported because some
    // file systems deliver write errors only at this point.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw UpdateError("cannot write " + path_.string() + ": " + std::strerror(errno));
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// The last segment of the package address, reduced to characters that are safe in a file name.
std::string package_file_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string name;
  for (char c : url.substr(url.rfind('/') + 1))
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-')
      name += c;
  // A leading dot covers "." and "..", which would name a folder instead of a file in it, and
  // hidden names as well.
  return name.empty() || name[0] == '.' ? "update-package" : name;
}

}  // namespace

FeedUpdater::FeedUpdater(UpdaterSettings settings, Version running_version,
                         std::shared_ptr<HttpClient> client, std::shared_ptr<Installer> installer,
                         std::filesystem::path download_parent, std::uint64_t package_limit)
    : settings_(std::move(settings)),
      running_version_(std::move(running_version)),
      client_(std::move(client)),
      installer_(std::move(installer)),
      download_parent_(std::move(download_parent)),
      package_limit_(package_limit) {}

std::optional<Update> FeedUpdater::check() {
  std::string body;
  client_->get(settings_.endpoint, [&](std::string_view chunk, std::optional<std::uint64_t>) {
    // Tested before appending, so `body` never grows past the limit; a description of exactly 1
    // MiB is still accepted.
    if (body.size() + chunk.size() > max_release_description_bytes)
      throw UpdateError("the release description is larger than 1 MiB");
    body += chunk;
  });
  Release release = parse_release_description(body);
  // An equal or older release counts as no update, so a feed cannot offer a downgrade. This comes
  // before the platform lookup: a missing package is an error only when the release is newer.
  if (release.version <= running_version_) return std::nullopt;

  std::string platform = running_platform();
  auto package = release.packages.find(platform);
  if (package == release.packages.end())
    throw UpdateError("release " + release.version.text() + " has no package for " + platform);
  return Update{std::move(release.version), package->second.url, package->second.signature};
}

void FeedUpdater::download_and_install(const Update& update, const ChunkCallback& on_chunk,
                                       const FinishedCallback& on_finished) {
  // Declared before `file`, so it is destroyed after it: on any exception the descriptor is closed
  // first and the folder is then removed with the partial package.
  DownloadFolder folder(download_parent_);
  std::filesystem::path package = folder.path() / package_file_name(update.url);
  PackageFile file(package);

  minisign::Prehash digest;
  std::uint64_t received = 0;
  const std::string too_large = "the package is larger than " + std::to_string(package_limit_) + " bytes";
  client_->get(update.url, [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    // `received` never exceeds the limit, so the subtraction cannot wrap, while adding the chunk
    // to it could. With a limit of 100 and 90 received, a chunk of 10 passes and one of 11 is
    // refused. Nothing of a refused chunk is written.
    if ((total && *total > package_limit_) || chunk.size() > package_limit_ - received) throw UpdateError(too_large);
    received += chunk.size();
    file.write(chunk);
    digest.update(chunk);
    on_chunk(chunk.size(), total);
  });
  // Must precede the installer's start: Linux refuses to execute a file that is still open for
  // writing (ETXTBSY).
  file.close();
  // Reports the end of the download only; the package has not been verified yet and may still be
  // rejected.
  on_finished();

  minisign::verify(settings_.public_key, update.signature, digest.finish());
  installer_->start(package);
  // Reached only when both verification and start returned normally. Keeping the folder any
  // earlier would leave a rejected package on disk.
  folder.keep();
}

std::shared_ptr<Updater> make_updater(std::string_view settings_json, std::string_view running_version,
                                      std::stop_token stop, std::optional<std::filesystem::path> ca_file) {
  // The two time-outs are not named here and keep their defaults of 30 and 60 seconds.
  CurlHttpClient::Options options{.ca_file = std::move(ca_file), .stop = std::move(stop)};
  return std::make_shared<FeedUpdater>(parse_updater_settings(settings_json), Version::parse(running_version),
                                       std::make_shared<CurlHttpClient>(std::move(options)),
                                       std::make_shared<LinuxInstaller>(),
                                       std::filesystem::temp_directory_path());
}

}  // namespace shell::updater

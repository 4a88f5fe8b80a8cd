// The rendezvous name's key is hashed (SHA-256, of which 32 hex digits are kept) so that the name
// stays far below the 107 bytes of an abstract socket name whatever the files' numbers are.
#include "rendezvous.hpp"

#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quvo::maniquvo_cli {
namespace {

// The separators keep neighbouring numbers apart, so that 1 and 23 never read like 12 and 3. A
// path that is missing or no regular file has no identity.
std::optional<std::string> identity_of(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino) + ':' + std::to_string(status.st_size) +
         ':' + std::to_string(status.st_mtim.tv_sec) + '.' + std::to_string(status.st_mtim.tv_nsec) + ';';
}

// The leading zero byte of sun_path makes the name abstract. The name is the whole of sun_path,
// padded with zero bytes, as most programs (Node's among them) write abstract names.
socklen_t address_of(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
  // The kernel compares abstract names over the whole length passed, padding included, so connect
  // and bind must both pass this same size to meet.
  return socklen_t(sizeof address);
}

int stream_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

std::optional<ucred> peer_of(int socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials;
}

bool same_file(const char* one, const char* other) {
  struct stat a {};
  struct stat b {};
  // stat follows the links under /proc to the running file itself, so a file rebuilt under the
  // same path, with another inode, does not match.
  return ::stat(one, &a) == 0 && ::stat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> rendezvous_name(const std::filesystem::path& tool, const EngineFiles& files, pid_t parent) {
  std::string identities;
  // The order is part of the key: every tool must join the identities alike to reach the same
  // name.
  for (const auto* file : {&tool, &files.library, &files.script, &files.wasm}) {
    const auto identity = identity_of(*file);
    if (!identity) return std::nullopt;
    identities += *identity;
  }
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(identities.data()),
                                              identities.size());
  // Half of the 64 hex digits. With a prefix of 18 bytes, two numbers of at most 10 digits and two
  // slashes, the name stays within 72 bytes.
  std::string key(digest, 32);
  g_free(digest);
  return "quvo-maniquvo-cli/" + std::to_string(::getuid()) + '/' + std::to_string(parent) + '/' + key;
}

int connect_to(const std::string& name) {
  sockaddr_un address;
  const socklen_t size = address_of(name, address);
  const int socket = stream_socket();
  if (socket < 0) return -1;
  int result;
  do {
    // A connect that waits for room in a full backlog can be interrupted by a signal, which is no
    // refusal.
    result = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), size);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // close may overwrite errno, and ask_once starts a server only when it sees ECONNREFUSED.
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
  }
  return socket;
}

int listen_on(const std::string& name) {
  sockaddr_un address;
  const socklen_t size = address_of(name, address);
  const int socket = stream_socket();
  if (socket < 0) return -1;
  // bind settles who owns the name. Until listen follows, other tools get ECONNREFUSED on connect
  // and EADDRINUSE here, the pair on which ask_once sleeps and tries again.
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(socket, SOMAXCONN) != 0) {
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
  }
  return socket;
}

bool peer_is_own_user(int socket) {
  const auto peer = peer_of(socket);
  return peer && peer->uid == ::getuid();
}

bool peer_is_own_server(int socket) {
  const auto peer = peer_of(socket);
  // The kernel reports pid 0 for a peer outside this process's pid namespace; its executable
  // cannot be looked up, so it is refused.
  if (!peer || peer->uid != ::getuid() || peer->pid <= 0) return false;
  return same_file(("/proc/" + std::to_string(peer->pid) + "/exe").c_str(), "/proc/self/exe");
}

}  // namespace quvo::maniquvo_cli

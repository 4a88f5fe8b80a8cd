// Where the tool finds its resident engine: a Linux abstract Unix socket, so that no file in any
// folder stands for it and nothing is left behind when the engine ends. The name is made of the
// user's id, the process that runs the tool (each running program has its own engine) and a key of
// the identities of the tool's executable and its files (device, inode, size and modification
// time), so a rebuilt or replaced engine never reaches a server of the old one.
//
// The name alone proves nothing (anyone may bind any abstract name), so both ends check the peer's
// credentials: the server serves only its own user, and the tool talks only to a server of its own
// user that runs its very executable.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli {

// The abstract socket name (without its leading zero byte) for this user, `parent` and the files;
// none where a file cannot be examined.
std::optional<std::string> rendezvous_name(const std::filesystem::path& tool, const EngineFiles& files, pid_t parent);

// A stream socket (close-on-exec) connected to the name, or -1 with errno set.
int connect_to(const std::string& name);

// A stream socket (close-on-exec) bound to the name and listening, or -1 with errno set
// (EADDRINUSE where another process holds the name).
int listen_on(const std::string& name);

// Whether the connected peer runs as this process's user.
bool peer_is_own_user(int socket);

// Whether the connected peer runs as this process's user and its executable is this process's own.
bool peer_is_own_server(int socket);

}  // namespace quvo::maniquvo_cli

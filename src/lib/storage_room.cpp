// The command "quvo_storage_room": the bytes that the disk holding the pages' own storage still has
// free for the user. The web view writes the pages' local storage on its own threads and tells the
// page nothing when the disk is full (the write is lost unseen), so the page asks after it has
// stored the open project, and tells the user when too little is left.
#include <sys/statvfs.h>

#include <cstdint>

#include "commands.hpp"
#include "ravik/async_command.hpp"
#include "ravik/os_error.hpp"

namespace quvo {

void quvo_storage_room(ravik::Invoke&& invoke) {
  ravik::spawn_command<>(std::move(invoke), {}, [](ravik::App& app) -> ravik::Result<std::uint64_t> {
    auto folder = app.host().directory(ravik::BaseDirectory::WebData);
    if (!folder) return ravik::fail("the folder of the pages' storage is not known");
    struct statvfs disk {};
    if (::statvfs(folder->c_str(), &disk) != 0) return ravik::fail(ravik::last_os_error_text());
    return std::uint64_t(disk.f_bavail) * std::uint64_t(disk.f_frsize);
  });
}

}  // namespace quvo

// The only files the chunk commands may touch: the temporary export files that the page's Android
// save writes below the app's cache folder, named "zarni3d-export-" ... ".tmp". A path is made
// canonical first (absolute, no ".." component, links resolved), so no other file can be reached
// through these commands.
#pragma once

#include <filesystem>
#include <string_view>

#include "ravik/app.hpp"
#include "ravik/result.hpp"

namespace quvo {

// The canonical path of an export temporary file, or the refusal
// "Zugriff verweigert (" + path + "): nur Export-Dateien im Cache-Ordner der App".
ravik::Result<std::filesystem::path> export_temp_file(ravik::App& app, std::string_view path);

}  // namespace quvo

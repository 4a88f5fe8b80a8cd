// The path a save dialog stands for. A user who types "box" into a dialog that saves ".zarni" files
// means "box.zarni", so the dialog appends the first filter's extension to a chosen name that ends
// in none of the filters' extensions, before it asks whether an existing file may be replaced: the
// question is then about the file that will really be written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ravik/host.hpp"

namespace ravik {

// Whether `path` ends in "." + `extension`, in any letter case.
bool ends_with_extension(std::string_view path, std::string_view extension);

// `path` with the first filter's first extension appended, unless it ends in one of the filters'
// extensions already or there is no filter (or its extension is the wildcard "*").
std::string with_filter_extension(std::string_view path, const std::vector<DialogFilter>& filters);

}  // namespace ravik

# embed_text(OUT SOURCE file NAMESPACE ns FUNCTION name): writes OUT, a C++ source that defines
# `std::string_view ns::name()` returning the file's bytes, so a script can live as a file of its own
# and still be part of the executable. The source is regenerated whenever the file changes.
function(embed_text out)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SOURCE;NAMESPACE;FUNCTION" "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SOURCE})
  file(READ ${ARG_SOURCE} hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated from ${ARG_SOURCE}; edit that file instead.
#include <string_view>

namespace ${ARG_NAMESPACE} {

std::string_view ${ARG_FUNCTION}() {
  static constexpr char text[] = {${bytes}0};
  return {text, sizeof(text) - 1};
}

}  // namespace ${ARG_NAMESPACE}
" @ONLY)
endfunction()

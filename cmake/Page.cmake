# The page target: runs tools/assemble-page.mjs over app/tuvel whenever a source of the page or the
# assembler changes. Other targets that put generated files below ${PAGE_DIR} depend on `page`.
file(GLOB_RECURSE PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/tuvel/*)
set(PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(
  OUTPUT ${PAGE_STAMP}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/assemble-page.mjs
          --src ${CMAKE_SOURCE_DIR}/app/tuvel
          --modules ${CMAKE_SOURCE_DIR}/node_modules
          --out ${PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
  DEPENDS ${PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/tools/assemble-page.mjs ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Assembling the page"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_STAMP})

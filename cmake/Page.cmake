# The page target: runs tools/assemble-page.mjs over app/tuvel whenever a source of the page or the
# assembler changes. Other targets that put generated files below ${PAGE_DIR} depend on `page`.
# Data blocks made by other build steps go to ${PAGE_GENERATED_DIR}; the files that include them
# before this one list them in PAGE_GENERATED_BLOCKS.
file(GLOB_RECURSE PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/tuvel/*)
set(PAGE_STAMP ${CMAKE_BINARY_DIR}/page.stamp)
add_custom_command(
  OUTPUT ${PAGE_STAMP}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/assemble-page.mjs
          --src ${CMAKE_SOURCE_DIR}/app/tuvel
          --modules ${CMAKE_SOURCE_DIR}/node_modules
          --out ${PAGE_DIR}
          --generated ${PAGE_GENERATED_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
  DEPENDS ${PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/tools/assemble-page.mjs ${CMAKE_SOURCE_DIR}/tools/escaped-source.mjs ${CMAKE_SOURCE_DIR}/package-lock.json
          ${PAGE_GENERATED_BLOCKS}
  COMMENT "Assembling the page"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_STAMP})

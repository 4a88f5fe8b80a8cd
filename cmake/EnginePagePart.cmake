# The engine's rules that the page's own evaluator follows too, joined by tools/build-engine.mjs from
# the engine sources into a part of the page's STL reader block (the parting of meshes whose parts
# touch along an edge): a generated part below ${PAGE_GENERATED_DIR}, made before `page`, which
# inlines it.
set(ENGINE_PAGE_PART ${PAGE_GENERATED_DIR}/stl-sheets.js)
add_custom_command(
  OUTPUT ${ENGINE_PAGE_PART}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/build-engine.mjs
          --engine ${CMAKE_SOURCE_DIR}/engine
          --page-part ${ENGINE_PAGE_PART}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/build-engine.mjs ${CMAKE_SOURCE_DIR}/tools/escaped-source.mjs ${CMAKE_SOURCE_DIR}/engine/stl/sheets.js
  COMMENT "Joining the engine's part of the page"
  VERBATIM)
list(APPEND PAGE_GENERATED_BLOCKS ${ENGINE_PAGE_PART})

# The geometry engine module, joined by tools/build-engine.mjs from the engine sources and the
# Manifold library: maniquvo.js and maniquvo.wasm below ${PAGE_DIR}/addons/CSG_maniquvoinapp/js
# (made after `page`, which lays out the addon folders), and the classic-script form for hosts
# without a module loader in ${CMAKE_BINARY_DIR}/engine.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.js)
set(ENGINE_GENERATOR ${CMAKE_SOURCE_DIR}/tools/build-engine.mjs)
set(ENGINE_LIBRARY ${CMAKE_SOURCE_DIR}/node_modules/manifold-3d)
set(ENGINE_PAGE_DIR ${PAGE_DIR}/addons/CSG_maniquvoinapp/js)
set(ENGINE_CLASSIC ${CMAKE_BINARY_DIR}/engine/maniquvo-classic.js)

add_custom_command(
  OUTPUT ${ENGINE_PAGE_DIR}/maniquvo.js ${ENGINE_PAGE_DIR}/maniquvo.wasm ${ENGINE_CLASSIC}
  COMMAND ${NODE_EXECUTABLE} ${ENGINE_GENERATOR}
          --engine ${CMAKE_SOURCE_DIR}/engine
          --library ${ENGINE_LIBRARY}
          --out ${ENGINE_PAGE_DIR}
          --classic ${ENGINE_CLASSIC}
  DEPENDS ${ENGINE_GENERATOR} ${CMAKE_SOURCE_DIR}/tools/escaped-source.mjs ${ENGINE_SOURCES} ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Joining the geometry engine module"
  VERBATIM)
add_custom_target(engine ALL DEPENDS ${ENGINE_PAGE_DIR}/maniquvo.js ${ENGINE_PAGE_DIR}/maniquvo.wasm ${ENGINE_CLASSIC})
add_dependencies(engine page)

# The analyzer's sources, shared by the native library (tests, benchmark) and the WebAssembly
# build, so both compile exactly the same code.
set(MESHFIX_SOURCES
  mesh_analyzer.cc
  mesh_builder.cc
  mesh_decimation.cc
  mesh_files.cc
  mesh_repair.cc
  mesh_topology.cc
  ply_format.cc
  render_data.cc
  stl_format.cc
  test_shapes.cc
)
list(TRANSFORM MESHFIX_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

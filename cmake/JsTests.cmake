# Registers every `*.test.mjs` below a folder as one CTest test run by `node --test`, named
# "<label>/<path below the folder>". Tests find the assembled page through QUVO_PAGE_DIR and keep
# artefacts in QUVO_TEST_OUTPUT.
#
# Optimising compiles run on the main thread: with background ones, Node 20 can hang for good at
# exit, a background compile waiting for a collection that the main thread, waiting for that very
# compile, never runs. The test runner hands the flag to each test file's process.
set(NODE_TEST_FLAGS --no-concurrent-recompilation)

function(add_js_tests folder label)
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS ${folder}/*.test.mjs)
  foreach(test_file IN LISTS test_files)
    file(RELATIVE_PATH name ${folder} ${test_file})
    string(REGEX REPLACE "\\.test\\.mjs$" "" name ${name})
    add_test(NAME ${label}/${name}
             COMMAND ${NODE_EXECUTABLE} ${NODE_TEST_FLAGS} --test --test-reporter=spec ${test_file}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(${label}/${name} PROPERTIES
      LABELS ${label}
      TIMEOUT 600
      ENVIRONMENT "QUVO_PAGE_DIR=${PAGE_DIR};QUVO_TEST_OUTPUT=${TEST_OUTPUT_DIR};QUVO_BUILD_DIR=${CMAKE_BINARY_DIR}")
    # A desktop program runs several busy processes (its web engine, the geometry tool and its
    # resident engine, the display) and its tests wait on native windows: such a test takes two of
    # ctest's job slots, so that fewer of them share the machine and none starves. A browser test
    # waits for most of its time (its view draws only on demand), so two of them share two cores
    # well: a third less time than one after the other.
    if(label STREQUAL "desktop")
      set_tests_properties(${label}/${name} PROPERTIES PROCESSORS 2)
    endif()
  endforeach()
endfunction()

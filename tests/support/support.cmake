# Support code the tests and the benchmarks share, included by whichever of them is built
# (once): the small scene and plane fixtures, picture files and scratch folders (POSIX), and on
# the X11 backend a private X server and GL context for what draws. None of it needs GoogleTest.
include_guard(GLOBAL)

add_library(vantorel-test-files STATIC ${CMAKE_CURRENT_LIST_DIR}/test_pictures.cpp)
target_include_directories(vantorel-test-files PUBLIC ${CMAKE_CURRENT_LIST_DIR})

if(NOT VANTOREL_PLATFORM STREQUAL "x11")
  return()
endif()

add_library(vantorel-test-support STATIC ${CMAKE_CURRENT_LIST_DIR}/test_display.cpp)
target_include_directories(vantorel-test-support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantorel-test-support PUBLIC vantorel-test-files vantorel-core
  vantorel-platform)
# Tests and benchmarks that read the committed images find them here.
target_compile_definitions(vantorel-test-support PUBLIC VANTOREL_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")

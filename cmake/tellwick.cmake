# One static library per area, its sources found by globbing the folders it
# owns, so adding a file never means editing a list.
#
#   tellwick_library(NAME <target> DIRS <dir>... [DEPS <target>...] [PCH core|widgets])
#   tellwick_test(NAME <target> DIRS <dir>... [DEPS <target>...] [PCH core|widgets])

set(TELLWICK_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(_tellwick_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  # An area whose folders hold nothing yet still has to be a target.
  if(NOT files)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/empty_area.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// An area with no sources yet.\n")
    endif()
    set(files ${empty})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(_tellwick_pch target kind)
  if(kind STREQUAL "tests")
    target_precompile_headers(${target} PRIVATE ${TELLWICK_PCH_DIR}/tests.h)
  elseif(kind STREQUAL "widgets")
    target_precompile_headers(${target} PRIVATE ${TELLWICK_PCH_DIR}/widgets.h)
  elseif(kind STREQUAL "core")
    target_precompile_headers(${target} PRIVATE ${TELLWICK_PCH_DIR}/core.h)
  endif()
endfunction()

function(tellwick_library)
  cmake_parse_arguments(ARG "" "NAME;PCH" "DIRS;DEPS" ${ARGN})
  _tellwick_sources(sources ${ARG_DIRS})
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  _tellwick_pch(${ARG_NAME} "${ARG_PCH}")
endfunction()

function(tellwick_test)
  cmake_parse_arguments(ARG "" "NAME;PCH" "DIRS;DEPS" ${ARGN})
  _tellwick_sources(sources ${ARG_DIRS})
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} tellwick_test_support)
  # Every test executable uses the test header set: GoogleTest is the
  # heaviest header any test includes.
  _tellwick_pch(${ARG_NAME} tests)
  # One ctest entry per executable: a process per test case would pay the
  # QApplication and font set-up thousands of times over.
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1)
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# One static library per area, its sources found by globbing the folders it
# owns, so adding a file never means editing a list.
#
#   tellwick_library(NAME <target> DIRS <dir>... [DEPS <target>...] [PCH core|widgets])
#   tellwick_feature(<feature> [UI] [DEPS <target>...])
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

# Header sets and unity files name what they include relative to the
# project folder (found through an include path, which ccache rewrites under
# its base folder), never by absolute path: a clone in another folder then
# produces byte-identical sources and hits the same compiler cache.
#
# Each header set is built once, by a small host library of its own, and every
# target of that kind reuses it: a header build per target cost a quarter of a
# clean build. The hosts link what their headers need and nothing that defines
# a macro the headers test, so the one build is valid for every user (GCC's
# -Winvalid-pch, which CMake turns on, says so when it is not).
function(_tellwick_pch_host kind)
  set(host tellwick_pch_${kind})
  set(source ${CMAKE_BINARY_DIR}/pch_hosts/${kind}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Builds the ${kind} header set that other targets reuse.\n")
  endif()
  add_library(${host} STATIC ${source})
  # Nothing here needs moc.
  set_target_properties(${host} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${host} PRIVATE ${ARGN})
  target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${host} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:cmake/pch/${kind}.h>")
endfunction()

function(_tellwick_pch target kind)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(kind MATCHES "^(tests|widgets|core)$")
    if(NOT TARGET tellwick_pch_${kind})
      if(kind STREQUAL "core")
        _tellwick_pch_host(core Qt6::Core)
      elseif(kind STREQUAL "widgets")
        _tellwick_pch_host(widgets Qt6::Widgets)
      else()
        _tellwick_pch_host(tests Qt6::Widgets GTest::gtest GTest::gmock)
        # Built as the tests are (see tellwick_test), so the header set stays valid for them.
        if(CMAKE_BUILD_TYPE STREQUAL "Release")
          target_compile_options(tellwick_pch_tests PRIVATE -O0)
        endif()
      endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM tellwick_pch_${kind})
    # The moc unit goes without the header set: in most targets it is empty,
    # and loading the set costs it about 5 CPU seconds, where the headers that
    # a full moc unit includes cost about as much as the set.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Compiles a target's sources as a few files that include them, at most
# TELLWICK_UNITY_SOURCES each and as even as the count allows (26 sources make
# two of 13, not 24 and 2: every file pays the header set's load and the
# shared headers once), in the order of their folders so that related files
# share a batch. A file that includes its own moc output keeps its own
# translation unit.
function(_tellwick_unity target)
  if(NOT TELLWICK_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(included)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$" OR NOT IS_ABSOLUTE ${src})
      continue()
    endif()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${src} NORMALIZE inside)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${src} NORMALIZE generated)
    if(NOT inside OR generated)
      continue()
    endif()
    file(STRINGS ${src} own_moc REGEX "#include \".*\\.moc\"")
    if(own_moc)
      continue()
    endif()
    list(APPEND included ${src})
  endforeach()
  list(LENGTH included total)
  if(total EQUAL 0)
    return()
  endif()
  math(EXPR files "(${total} + ${TELLWICK_UNITY_SOURCES} - 1) / ${TELLWICK_UNITY_SOURCES}")
  math(EXPR per_file "(${total} + ${files} - 1) / ${files}")
  set(batch)
  set(count 0)
  set(index 0)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(written)
  foreach(src IN LISTS included)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND batch "#include \"${rel}\"\n")
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL per_file)
      file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${batch}")
      list(APPEND written ${dir}/unity_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(previous "${batch}")
      set(batch)
      set(count 0)
    endif()
  endforeach()
  # moc's outputs join the last file: compiled alone they parse the headers of
  # every class with a meta-object once more (11-17 CPU seconds in a screens
  # library), where the unity file has them parsed already. Named relative to
  # the target's build folder, as the sources are relative to the project.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
    if(count EQUAL 0)
      math(EXPR index "${index} - 1")
      set(batch "${previous}")
      list(POP_BACK written)
    endif()
    string(APPEND batch "#include \"${target}_autogen/mocs_compilation.cpp\"\n")
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
    set(count 1)
  endif()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${batch}")
    list(APPEND written ${dir}/unity_${index}.cpp)
  endif()
  set_source_files_properties(${written} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
  target_sources(${target} PRIVATE ${written})
endfunction()

# Runs moc only where a source declares a meta-object: the code generator's
# step, and the file it writes, would otherwise be two build steps per library.
function(_tellwick_automoc target sources)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.(h|cpp)$")
      file(STRINGS ${src} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(meta)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

function(tellwick_library)
  cmake_parse_arguments(ARG "" "NAME;PCH" "DIRS;DEPS" ${ARGN})
  _tellwick_sources(sources ${ARG_DIRS})
  # The folders of each library, for the include check's graph (src/CMakeLists.txt).
  string(REPLACE ";" "," dirs "${ARG_DIRS}")
  set_property(GLOBAL APPEND PROPERTY TELLWICK_LIBRARY_DIRS "${ARG_NAME}=${dirs}")
  # Headers only: nothing to build.
  if(NOT sources MATCHES "\\.(cpp|qrc)(;|$)")
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # No library compiles before the features' layers are checked (src/CMakeLists.txt).
  if(TARGET tellwick_layer_check)
    add_dependencies(${ARG_NAME} tellwick_layer_check)
  endif()
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  _tellwick_automoc(${ARG_NAME} "${sources}")
  _tellwick_pch(${ARG_NAME} "${ARG_PCH}")
  _tellwick_unity(${ARG_NAME})
endfunction()

# A feature's libraries, one per layer (docs/ARCHITECTURE.md):
#   tellwick_<feature>_domain  its domain folder: Qt Core, the Core-only
#                              libraries and the domains of what it uses;
#   tellwick_<feature>_data    its data folder: the domain and the DEPS (the SQL layer);
#   tellwick_<feature>_bloc    its bloc folder: the data layer and the DEPS;
#   tellwick_<feature>_ui (UI) its presentation folder: the model and Qt Widgets.
# The top model layer that exists is named tellwick_<feature> too, which is
# what the others link; a layer with no folder has no library. A domain links
# more only for a crossing tools/layer_exceptions.txt still lists
# (TELLWICK_CROSSINGS_<feature>_domain, and _data for a data file reaching
# up; written from that list at configure).
# Folders beside the layers count as the layer the check says
# (TELLWICK_LAYER_OF_<feature>/<folder>), others as the bloc.
set(TELLWICK_DOMAIN_LIBRARIES tellwick_platform tellwick_editor_core tellwick_zip tellwick_core_export tellwick_ttrpg)

function(tellwick_feature feature)
  cmake_parse_arguments(ARG "UI" "" "DEPS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/features/${feature})
  if(ARG_UI)
    set(deps ${ARG_DEPS} Qt6::Widgets)
    if(TARGET tellwick_${feature})
      list(PREPEND deps tellwick_${feature})
    endif()
    tellwick_library(NAME tellwick_${feature}_ui PCH widgets DIRS ${root}/presentation DEPS ${deps})
    return()
  endif()
  file(GLOB parts LIST_DIRECTORIES true RELATIVE ${root} CONFIGURE_DEPENDS ${root}/*)
  set(domain_dirs)
  set(data_dirs)
  set(bloc_dirs)
  foreach(part IN LISTS parts)
    if(NOT IS_DIRECTORY ${root}/${part} OR part STREQUAL "presentation")
      continue()
    endif()
    if(part MATCHES "^(domain|data|bloc)$")
      set(layer ${part})
    elseif(DEFINED TELLWICK_LAYER_OF_${feature}/${part})
      set(layer ${TELLWICK_LAYER_OF_${feature}/${part}})
    else()
      set(layer bloc)
    endif()
    list(APPEND ${layer}_dirs ${root}/${part})
  endforeach()
  set(top)
  foreach(layer IN ITEMS domain data bloc)
    if(${layer}_dirs)
      set(top ${layer})
    endif()
  endforeach()
  if(NOT top)
    set(top domain)
  endif()
  set(below)
  foreach(layer IN ITEMS domain data bloc)
    if(NOT ${layer}_dirs AND NOT layer STREQUAL top)
      continue()
    endif()
    if(layer STREQUAL top)
      set(name tellwick_${feature})
    else()
      set(name tellwick_${feature}_${layer})
    endif()
    if(layer STREQUAL "domain")
      set(deps Qt6::Core tellwick_platform ${TELLWICK_CROSSINGS_${feature}_domain})
      foreach(dep IN LISTS ARG_DEPS)
        if(dep IN_LIST TELLWICK_DOMAIN_LIBRARIES)
          list(APPEND deps ${dep})
        elseif(TARGET ${dep}_domain)
          list(APPEND deps ${dep}_domain)
        endif()
      endforeach()
    elseif(layer STREQUAL "data")
      set(deps ${below} ${ARG_DEPS} ${TELLWICK_CROSSINGS_${feature}_data})
    else()
      set(deps ${below} ${ARG_DEPS})
    endif()
    tellwick_library(NAME ${name} PCH core DIRS ${${layer}_dirs} DEPS ${deps})
    if(layer STREQUAL top)
      add_library(tellwick_${feature}_${layer} ALIAS ${name})
    endif()
    set(below ${name})
  endforeach()
endfunction()

function(tellwick_test)
  cmake_parse_arguments(ARG "" "NAME;PCH" "DIRS;DEPS" ${ARGN})
  _tellwick_sources(sources ${ARG_DIRS})
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} tellwick_test_support)
  # Test code is compiled for its build time, not its speed: at -O1 most of a
  # heavy test unit's time is code generation, and -O0 takes a third less
  # (-O1 a quarter less than -O2); the code under test keeps -O2. GCC 12 at
  # -O0 lets a char16_t literal share the storage of an earlier char array of
  # the same bytes, unaligned (u"" after "\x00"), so test code writes such
  # byte arrays without a literal.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${ARG_NAME} PRIVATE -O0)
  endif()
  # Every test executable uses the test header set: GoogleTest is the
  # heaviest header any test includes.
  _tellwick_pch(${ARG_NAME} tests)
  _tellwick_unity(${ARG_NAME})
  # One ctest entry per executable: a process per test case would pay the
  # QApplication and font set-up thousands of times over.
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1)
  # A run that hangs fails here, long before CI's own limit; the test main
  # names a case that hangs sooner.
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
endfunction()

# moc runs without the include paths. With them it reads every header a
# header includes (Qt's and ours) only to note a few of those includes in its
# output, which the unity files that compile that output have included already;
# without them it writes the same code for each of this tree's headers in about
# a hundredth of the time (moc's runs were about 4.5 CPU-minutes of a cold build).
function(tellwick_moc_without_includes)
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  set(wrapper ${CMAKE_BINARY_DIR}/tools/moc_without_includes)
  file(CONFIGURE OUTPUT ${wrapper} CONTENT [=[#!/bin/sh
# moc without include paths (see cmake/tellwick.cmake).
for arg; do
  shift
  case $arg in -I*) ;; *) set -- "$@" "$arg" ;; esac
done
exec "@moc@" "$@"
]=] @ONLY)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()

# Shared compile settings and helpers for module libraries, tests and benchmarks.

add_library(tivrel_options INTERFACE)
target_compile_options(tivrel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wold-style-cast -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
target_include_directories(tivrel_options INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
# GCC 12 reports false positives from inside libstdc++ (std::optional, std::string) at -O2.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tivrel_options INTERFACE -Wno-maybe-uninitialized -Wno-restrict)
endif()
if(TIVREL_WERROR)
  target_compile_options(tivrel_options INTERFACE -Werror)
endif()
if(TIVREL_SANITIZE)
  target_compile_options(tivrel_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tivrel_options INTERFACE -fsanitize=address,undefined)
endif()
if(TIVREL_TSAN)
  target_compile_options(tivrel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tivrel_options INTERFACE -fsanitize=thread)
endif()
if(TIVREL_LINKER)
  target_link_options(tivrel_options INTERFACE -fuse-ld=${TIVREL_LINKER})
endif()

# The source and build folders, only for the tests and benchmarks that read them:
# on every file they would make each clone's objects differ for the compiler cache.
add_library(tivrel_tree_paths INTERFACE)
target_compile_definitions(tivrel_tree_paths INTERFACE
  TIVREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TIVREL_BINARY_DIR="${CMAKE_BINARY_DIR}")

# Qt's widget headers dominate the compile time of the widget modules. The headers
# the sources use, not the umbrella ones: a smaller header is quicker to load.
set(TIVREL_QT_PCH <QObject> <QString> <QStringList> <QList> <QHash> <QPointer> <QWidget>
  <QPainter> <QEvent> <string> <vector> <functional> <memory>)
if(TIVREL_PCH)
  # The compiler cache can only hash a source that uses a precompiled header when
  # the preprocessor leaves a mark of it.
  target_compile_options(tivrel_options INTERFACE -fpch-preprocess)
endif()

# Runs moc only where a class declares Q_OBJECT (or a file includes its .moc).
function(tivrel_automoc target)
  set(files ${ARGN})
  foreach(f ${files})
    file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|\\.moc\"")
    if(hits)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

# tivrel_module(NAME [QT_PCH] [DEPENDS libs...]): a static library of every source in
# the current folder. Modules stay separate so that the layering stays visible.
function(tivrel_module name)
  cmake_parse_arguments(M "QT_PCH" "" "DEPENDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    add_library(tivrel_${name} INTERFACE)
    target_link_libraries(tivrel_${name} INTERFACE tivrel_options ${M_DEPENDS})
    return()
  endif()
  add_library(tivrel_${name} STATIC ${srcs})
  target_link_libraries(tivrel_${name} PUBLIC tivrel_options ${M_DEPENDS})
  tivrel_automoc(tivrel_${name} ${srcs})
  if(M_QT_PCH AND TIVREL_PCH)
    target_precompile_headers(tivrel_${name} PRIVATE ${TIVREL_QT_PCH})
  endif()
endfunction()

# tivrel_tests([PROCESS files...] [OWN files...] [SANITIZED files...]): the unit tests of the current
# folder (Test*.cpp) as one program, built when TIVREL_UNIT_TESTS is on; OWN unit
# tests as programs of their own without the shared precompiled header (for
# sources whose headers clash with it); the tests that run the built programs as
# processes (PROCESS) each as a program of its own, built when TIVREL_PROCESS_TESTS
# is on; SANITIZED process tests only in the sanitized build. Run with the offscreen
# Qt platform.
function(tivrel_tests)
  cmake_parse_arguments(T "" "" "PROCESS;OWN;SANITIZED" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Test*.cpp)
  set(process_srcs)
  foreach(p ${T_PROCESS})
    list(APPEND process_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${p})
  endforeach()
  set(sanitized_srcs)
  foreach(p ${T_SANITIZED})
    list(APPEND sanitized_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${p})
  endforeach()
  set(own_srcs)
  foreach(o ${T_OWN})
    list(APPEND own_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${o})
  endforeach()
  if(process_srcs OR own_srcs OR sanitized_srcs)
    list(REMOVE_ITEM tests ${process_srcs} ${own_srcs} ${sanitized_srcs})
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(TIVREL_UNIT_TESTS AND tests)
    set(exe tests_${folder})
    add_executable(${exe} ${tests})
    tivrel_test_target(${exe} ${tests})
  endif()
  if(TIVREL_UNIT_TESTS)
    foreach(src ${own_srcs})
      get_filename_component(exe ${src} NAME_WE)
      add_executable(${exe} ${src})
      set_target_properties(${exe} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
      tivrel_test_target(${exe} ${src})
    endforeach()
  endif()
  if(TIVREL_PROCESS_TESTS)
    foreach(src ${process_srcs})
      get_filename_component(exe ${src} NAME_WE)
      add_executable(${exe} ${src})
      tivrel_test_target(${exe} ${src})
    endforeach()
  endif()
  # Process tests whose point is the sanitizers' view of the running program: built in
  # the sanitized build with its unit tests, once.
  if(TIVREL_UNIT_TESTS AND TIVREL_SANITIZE)
    foreach(src ${sanitized_srcs})
      get_filename_component(exe ${src} NAME_WE)
      add_executable(${exe} ${src})
      tivrel_test_target(${exe} ${src})
      add_dependencies(${exe} tivrel tivrel-devsim)
    endforeach()
  endif()
endfunction()

function(tivrel_test_target exe)
  target_link_libraries(${exe} PRIVATE tivrel_test_support)
  tivrel_automoc(${exe} ${ARGN})
  get_target_property(no_pch ${exe} DISABLE_PRECOMPILE_HEADERS)
  if(TIVREL_PCH AND NOT no_pch)
    target_precompile_headers(${exe} REUSE_FROM tivrel_test_pch)
  endif()
  # Labelled by folder, so that a build of some test programs can run just theirs.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${folder}
    DISCOVERY_TIMEOUT 60)
endfunction()

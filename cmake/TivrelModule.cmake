# Shared compile settings and helpers for module libraries, tests and benchmarks.

add_library(tivrel_options INTERFACE)
target_compile_options(tivrel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wold-style-cast -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(tivrel_options INTERFACE
  TIVREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TIVREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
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

# tivrel_module(NAME [DEPENDS libs...]): a static library of every source in the
# current folder. Modules stay separate so that each builds and tests on its own.
function(tivrel_module name)
  cmake_parse_arguments(M "" "" "DEPENDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    add_library(tivrel_${name} INTERFACE)
    target_link_libraries(tivrel_${name} INTERFACE tivrel_options ${M_DEPENDS})
    return()
  endif()
  add_library(tivrel_${name} STATIC ${srcs})
  target_link_libraries(tivrel_${name} PUBLIC tivrel_options ${M_DEPENDS})
endfunction()

# tivrel_tests(LIBS libs...): one GoogleTest executable per Test*.cpp in the
# current folder, run with the offscreen Qt platform.
function(tivrel_tests)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Test*.cpp)
  foreach(src ${tests})
    get_filename_component(exe ${src} NAME_WE)
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE tivrel_test_support ${T_LIBS})
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# Precompiled headers: the standard library, JSON and Asio (and GoogleTest for
# the tests) are parsed once per build instead of once per file. Each set is
# compiled in a small host library of its own and reused by every target with
# the same flags. GCC only: the clang fuzz build gives each library sanitizer
# flags of its own, which a shared precompiled header cannot carry.
# -Winvalid-pch (added by CMake) with -Werror makes a header that GCC cannot
# use an error instead of a silent slow path.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(qp_pch_default ON)
else()
  set(qp_pch_default OFF)
endif()
option(QP_PRECOMPILED_HEADERS "Precompile the headers most files include" ${qp_pch_default})

set(QP_PCH_CORE_HEADERS
    <algorithm> <array> <atomic> <charconv> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <expected> <filesystem> <fstream> <functional> <map> <memory> <mutex>
    <optional> <set> <span> <sstream> <string> <string_view> <thread> <unordered_map> <utility>
    <variant> <vector> <nlohmann/json.hpp> <asio.hpp>)
set(QP_PCH_TEST_HEADERS ${QP_PCH_CORE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# qp_pch_host(<name> <headers...>): a library that only compiles the header set.
function(qp_pch_host name)
  set(source ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// compiles the precompiled headers only\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json qp_asio)
  target_precompile_headers(${name} PRIVATE ${ARGN})
  qp_warnings(${name})
endfunction()

# qp_use_pch(<target> CORE|TESTS): <target> uses that shared header set.
function(qp_use_pch target set)
  if(NOT QP_PRECOMPILED_HEADERS)
    return()
  endif()
  if(set STREQUAL "TESTS")
    if(NOT TARGET qp_pch_tests)
      qp_pch_host(qp_pch_tests ${QP_PCH_TEST_HEADERS})
      target_link_libraries(qp_pch_tests PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${target} REUSE_FROM qp_pch_tests)
  else()
    if(NOT TARGET qp_pch_core)
      qp_pch_host(qp_pch_core ${QP_PCH_CORE_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM qp_pch_core)
  endif()
endfunction()

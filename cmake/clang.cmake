# Clang builds (the fuzz targets) use GCC's standard library; see the forced header.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "clang ${CMAKE_CXX_COMPILER_VERSION} cannot compile std::expected from "
                        "GCC 12's library (it lacks conditionally trivial special members); use clang 16")
  endif()
  add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/clang_libstdcxx.hpp")
endif()

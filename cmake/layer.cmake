# Compiles each layer's sources, and each test folder's, as one unit
# (QP_UNITY_BUILD): the heavy headers they share (JSON, Asio, GTK and WebKit,
# GoogleTest) are read, and the templates every file uses instantiated and
# compiled, once per folder instead of once per source. A file that must stay
# a unit of its own (an archive member of its own, or a file whose includes
# must come first) is marked SKIP_UNITY_BUILD_INCLUSION in its folder's
# CMakeLists.txt.
option(QP_UNITY_BUILD "Compile each layer's and each test folder's sources as one unit" ON)
function(qp_unity target)
  if(QP_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()

# The tests' and benchmarks' own code carries line tables only (-g1): their
# backtraces keep every frame's function, file and line (inlined ones too), and
# at -O2 they compile in about a third less time than with full debug
# information. The program's libraries, which they link, keep theirs.
option(QP_TEST_FULL_DEBUG_INFO "Full debug information in the tests' and benchmarks' own code" OFF)
function(qp_test_debug_info)
  if(NOT QP_TEST_FULL_DEBUG_INFO)
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# The include roots of a layer: a folder of the build holding, for each folder
# of the program the layer may see (its own DIRS and SEES), links to that
# folder's own headers only, spelled as everywhere ("platform/ports.hpp"), so
# that an include of a folder it may not see (platform/linux/ from commands/)
# fails to compile. Everything else that compiles the program's sources (the
# executables, the tests, the benchmarks) sees the whole of src/ and the top
# folder through the layers it links; the layers themselves never do.
function(qp_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layer-includes/${target})
  file(REMOVE_RECURSE ${root})
  foreach(dir IN LISTS ARGN)
    if(dir STREQUAL "config")
      set(base ${PROJECT_SOURCE_DIR}/config)
    else()
      set(base ${PROJECT_SOURCE_DIR}/src/${dir})
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${base}/*.hpp ${base}/*.h)
    file(MAKE_DIRECTORY ${root}/${dir})
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${dir}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES QP_LAYER ON)
  target_include_directories(${target} PRIVATE ${root})
  set(whole $<NOT:$<BOOL:$<TARGET_PROPERTY:QP_LAYER>>>)
  target_include_directories(${target} INTERFACE $<${whole}:${PROJECT_SOURCE_DIR}/src>
                                                 $<${whole}:${PROJECT_SOURCE_DIR}>)
endfunction()

# One static library per layer folder, made of every .cpp file in it; SEES
# names the other folders its sources may include (tests/layers checks the
# same rule over the sources' text and what the preprocessor reads).
function(qp_layer target)
  cmake_parse_arguments(L "" "" "DIRS;SEES;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// this layer has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  qp_unity(${target})
  qp_layer_includes(${target} ${L_DIRS} ${L_SEES})
  target_link_libraries(${target} PUBLIC ${L_LINK})
  qp_warnings(${target})
endfunction()

# One GoogleTest executable per test folder, made of every .cpp file in it.
# SERIAL: its tests run alone (each starts web processes; they are heavy).
# LONG: tests (Suite.Name) whose own work takes minutes on a busy machine;
# they count as hung only after three times as long as the others.
# Its unit includes the sources by their absolute paths, and __FILE__ in every
# assertion would carry them: mapped to paths from the checkout, a clone in
# another folder still hits the compiler cache.
# Seconds after which a native test counts as hung; the sanitizer build, whose
# programs start and run several times slower, sets more.
set(QP_TEST_TIMEOUT 300 CACHE STRING "Seconds after which a native test counts as hung")

function(qp_test_folder name dir)
  cmake_parse_arguments(T "SERIAL" "" "LINK;LONG" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  qp_unity(${name})
  target_compile_options(${name} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  target_link_libraries(${name} PRIVATE ${T_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  qp_warnings(${name})
  set(serial FALSE)
  if(T_SERIAL)
    set(serial TRUE)
  endif()
  # Labelled with the folder's executable, so a run can pick or leave out a folder.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${QP_TEST_TIMEOUT} RUN_SERIAL ${serial}
                       LABELS ${name})
  if(T_LONG)
    # Read by ctest after the discovered tests, which it amends.
    math(EXPR long_timeout "${QP_TEST_TIMEOUT} * 3")
    set(long_tests ${CMAKE_CURRENT_BINARY_DIR}/${name}_long_tests.cmake)
    file(WRITE ${long_tests} "set_tests_properties(${T_LONG} PROPERTIES TIMEOUT ${long_timeout})\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${long_tests})
  endif()
endfunction()

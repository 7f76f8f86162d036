# The loopback program of the whole-program test of the sign-up and the
# statistics: its service host is a loopback address and its HTTP client also
# trusts the certificate authority file named by QP_TEST_CA_BUNDLE. It is the
# ordinary program relinked from the same libraries; only the units these
# settings reach are compiled again, and their objects, listed before the
# libraries, stand in for the archive members of the same sources.
set(QP_LOOPBACK_SERVICE_HOST "" CACHE STRING
    "Service host of the loopback program (empty: an address of 127.0.0.0/8 taken from the build folder's path, port 47443)")
set(QP_LOOPBACK_DIR ${CMAKE_BINARY_DIR}/loopback CACHE PATH "Where the loopback program is written")

# The test's server listens on this host, so each build folder takes its own
# (all of 127.0.0.0/8 is loopback on Linux): the tests of two checkouts or two
# build folders never share an address. Caches written while 127.0.0.1:47443
# was the fixed default still hold it, and take their own address too.
if(QP_LOOPBACK_SERVICE_HOST STREQUAL "" OR QP_LOOPBACK_SERVICE_HOST STREQUAL "127.0.0.1:47443")
  set_property(CACHE QP_LOOPBACK_SERVICE_HOST PROPERTY VALUE "")
  string(SHA256 folder_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${folder_hash}" 0 2 second)
  string(SUBSTRING "${folder_hash}" 2 2 third)
  string(SUBSTRING "${folder_hash}" 4 2 fourth)
  # 127.1-254.0-255.1-254: never 127.0.0.1 nor a network or broadcast address.
  math(EXPR second "0x${second} % 254 + 1")
  math(EXPR third "0x${third}")
  math(EXPR fourth "0x${fourth} % 254 + 1")
  set(loopback_service_host "127.${second}.${third}.${fourth}:47443")
else()
  set(loopback_service_host "${QP_LOOPBACK_SERVICE_HOST}")
endif()
# Read by the test, beside the program it starts.
file(WRITE ${QP_LOOPBACK_DIR}/service-host "${loopback_service_host}\n")

set(loopback_dist ${CMAKE_BINARY_DIR}/web-dist-loopback)
# After the ordinary pages (which typecheck the sources): two Vite builds of one
# folder at a time.
qp_web_build(qp_web_loopback ${loopback_dist} ${loopback_service_host}
             DEPENDS ${QP_WEB_DIST}/index.html)
set(loopback_assets ${CMAKE_BINARY_DIR}/generated/embedded_assets_loopback.cpp)
add_custom_command(
  OUTPUT ${loopback_assets}
  COMMAND qp_embed assets ${loopback_dist} ${loopback_assets}
  DEPENDS qp_embed ${loopback_dist}/index.html
  COMMENT "Embedding the loopback web build"
  VERBATIM)

add_executable(quibblepad_loopback EXCLUDE_FROM_ALL src/main.cpp src/shell/facilities/http_client.cpp
                                   config/permissions.cpp ${loopback_assets})
set_target_properties(quibblepad_loopback PROPERTIES OUTPUT_NAME quibblepad
                      RUNTIME_OUTPUT_DIRECTORY ${QP_LOOPBACK_DIR})
target_compile_definitions(quibblepad_loopback PRIVATE QP_TEST_CA_FROM_ENV=1
                           QP_SERVICE_HOST="${loopback_service_host}")
target_link_libraries(quibblepad_loopback PRIVATE qp_lib qp_platform_linux qp_shell_gtk)
qp_warnings(quibblepad_loopback)

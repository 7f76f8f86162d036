# The loopback program of the whole-program test of the sign-up and the
# statistics: its service host is a loopback address and its HTTP client also
# trusts the certificate authority file named by QP_TEST_CA_BUNDLE. It is the
# ordinary program relinked from the same libraries; only the units these
# settings reach are compiled again, and their objects, listed before the
# libraries, stand in for the archive members of the same sources.
set(QP_LOOPBACK_SERVICE_HOST "127.0.0.1:47443" CACHE STRING "Service host of the loopback program")
set(QP_LOOPBACK_DIR ${CMAKE_BINARY_DIR}/loopback CACHE PATH "Where the loopback program is written")

set(loopback_dist ${CMAKE_BINARY_DIR}/web-dist-loopback)
# After the ordinary pages (which typecheck the sources): two Vite builds of one
# folder at a time.
qp_web_build(qp_web_loopback ${loopback_dist} ${QP_LOOPBACK_SERVICE_HOST}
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
                           QP_SERVICE_HOST="${QP_LOOPBACK_SERVICE_HOST}")
target_link_libraries(quibblepad_loopback PRIVATE qp_lib qp_shell_gtk)
qp_warnings(quibblepad_loopback)

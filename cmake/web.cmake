# The web half: built with Vite into ${QP_WEB_DIST}, then embedded.
set(QP_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(QP_WEB_DIST ${CMAKE_BINARY_DIR}/web-dist)

# The sanitizer and fuzz builds embed the ordinary build's pages instead of
# building the web half a second time.
set(QP_PREBUILT_WEB_DIST "" CACHE PATH "A finished web build to embed (empty: build the web half)")
if(QP_PREBUILT_WEB_DIST)
  set(QP_WEB_DIST ${QP_PREBUILT_WEB_DIST})
  if(NOT EXISTS ${QP_WEB_DIST}/index.html)
    message(FATAL_ERROR "QP_PREBUILT_WEB_DIST: no index.html in ${QP_WEB_DIST}")
  endif()
  add_custom_target(qp_web)
  return()
endif()

file(GLOB_RECURSE QP_WEB_SOURCES CONFIGURE_DEPENDS
     ${QP_WEB_DIR}/src/*.ts ${QP_WEB_DIR}/src/*.tsx ${QP_WEB_DIR}/src/*.css
     ${QP_WEB_DIR}/games/*.ts ${QP_WEB_DIR}/games/*.tsx ${QP_WEB_DIR}/games/*.css
     ${QP_WEB_DIR}/public/*)
list(FILTER QP_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
find_program(NPM npm REQUIRED)
# The maker's web service host and the statistics project key reach the pages as
# import.meta.env.VITE_QP_SERVICE_HOST and VITE_QP_STATS_KEY; the stamp file
# (rewritten only when one of them changes) rebuilds the web half then.
set(QP_SERVICE_HOST_STAMP ${CMAKE_BINARY_DIR}/web-service-host.txt)
file(CONFIGURE OUTPUT ${QP_SERVICE_HOST_STAMP} CONTENT "${QP_SERVICE_HOST}\n${QP_STATS_KEY}\n")
add_custom_command(
  OUTPUT ${QP_WEB_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E env VITE_QP_SERVICE_HOST=${QP_SERVICE_HOST}
          VITE_QP_STATS_KEY=${QP_STATS_KEY}
          ${NPM} run --silent build -- --outDir ${QP_WEB_DIST} --emptyOutDir
  WORKING_DIRECTORY ${QP_WEB_DIR}
  DEPENDS ${QP_WEB_SOURCES} ${QP_WEB_DIR}/index.html ${QP_WEB_DIR}/package.json
          ${QP_WEB_DIR}/vite.config.ts ${QP_SERVICE_HOST_STAMP}
  COMMENT "Building the web half"
  VERBATIM)
add_custom_target(qp_web DEPENDS ${QP_WEB_DIST}/index.html)

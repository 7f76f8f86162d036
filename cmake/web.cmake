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
     ${QP_WEB_DIR}/public/*)
list(FILTER QP_WEB_SOURCES EXCLUDE REGEX "\\.test\\.tsx?$")
find_program(NPM npm REQUIRED)

# qp_web_build(<target> <out dir> <service host> [TYPECHECK]): the pages built
# for that host into <out dir>. The maker's web service host, the statistics
# project key and the project's version reach the pages as
# import.meta.env.VITE_QP_SERVICE_HOST, VITE_QP_STATS_KEY and VITE_QP_VERSION;
# the stamp file (rewritten only when one of them changes) rebuilds the pages
# then. TYPECHECK runs the TypeScript checker first (once per build folder is
# enough: it does not depend on the host).
function(qp_web_build target out_dir host)
  cmake_parse_arguments(W "TYPECHECK" "" "DEPENDS" ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/${target}-service-host.txt)
  file(CONFIGURE OUTPUT ${stamp} CONTENT "${host}\n${QP_STATS_KEY}\n${PROJECT_VERSION}\n")
  if(W_TYPECHECK)
    set(build_command ${NPM} run --silent build --)
  else()
    set(build_command ${QP_WEB_DIR}/node_modules/.bin/vite build)
  endif()
  add_custom_command(
    OUTPUT ${out_dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E env VITE_QP_SERVICE_HOST=${host} VITE_QP_STATS_KEY=${QP_STATS_KEY}
            VITE_QP_VERSION=${PROJECT_VERSION}
            ${build_command} --outDir ${out_dir} --emptyOutDir
    WORKING_DIRECTORY ${QP_WEB_DIR}
    DEPENDS ${QP_WEB_SOURCES} ${QP_WEB_DIR}/index.html ${QP_WEB_DIR}/package.json
            ${QP_WEB_DIR}/vite.config.ts ${stamp} ${W_DEPENDS}
    COMMENT "Building the web half for ${host}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${out_dir}/index.html)
endfunction()

qp_web_build(qp_web ${QP_WEB_DIST} ${QP_SERVICE_HOST} TYPECHECK)

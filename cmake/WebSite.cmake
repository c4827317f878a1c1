# The folder to deploy (build/web/site): the page's files and only them, named by their content's
# hash where a host may keep them, with the manifest, its icons from the program's icon resource,
# the service worker that keeps this version for offline use, and brotli and gzip copies beside
# the text files and the module (web/site.mjs says how). scripts/web serves it.
set(WEVO_SITE_DIR ${PROJECT_BINARY_DIR}/site)
find_program(WEVO_NODE NAMES node nodejs REQUIRED)
set(WEVO_SITE_ICON ${PROJECT_SOURCE_DIR}/res/wevo.ico)
# The page's own files are web/'s .html, .js, .css and manifest (its .mjs and .py are the tools
# that build and serve it); the program's module and the font come from the build.
file(GLOB WEVO_SITE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.html
     ${PROJECT_SOURCE_DIR}/web/*.js ${PROJECT_SOURCE_DIR}/web/*.css
     ${PROJECT_SOURCE_DIR}/web/*.webmanifest)
set(WEVO_SITE_FILES ${WEVO_SITE_SOURCES}
    ${PROJECT_BINARY_DIR}/wevo.js
    ${PROJECT_BINARY_DIR}/wevo.wasm
    ${PROJECT_BINARY_DIR}/DejaVuSans.woff2
    ${PROJECT_BINARY_DIR}/DejaVuSans.ttf
    ${PROJECT_BINARY_DIR}/DejaVuSans-LICENSE.txt)
set(WEVO_SITE_TOOLS ${PROJECT_SOURCE_DIR}/web/site.mjs ${PROJECT_SOURCE_DIR}/web/icon.mjs
    ${PROJECT_SOURCE_DIR}/web/headers.mjs)
# The module comes with wevo.js, which the dependency on the program's target stands for: the
# build knows no rule that makes wevo.wasm alone.
set(wevo_site_depends ${WEVO_SITE_FILES})
list(REMOVE_ITEM wevo_site_depends ${PROJECT_BINARY_DIR}/wevo.wasm)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/CMakeFiles/site.written
  COMMAND ${WEVO_NODE} ${PROJECT_SOURCE_DIR}/web/site.mjs ${WEVO_SITE_DIR} ${WEVO_SITE_ICON}
          ${WEVO_SITE_FILES}
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/CMakeFiles/site.written
  DEPENDS wevo ${wevo_site_depends} ${WEVO_SITE_ICON} ${WEVO_SITE_TOOLS}
  VERBATIM)
add_custom_target(wevo_site ALL DEPENDS ${PROJECT_BINARY_DIR}/CMakeFiles/site.written)

# The page's display: the backend's JavaScript half comes in as an Emscripten library; it runs
# in the program's worker, whose waits block.
set(WEVO_WEB_LIBRARY ${CMAKE_CURRENT_SOURCE_DIR}/src/web/web_display.js)
target_link_options(wevo_display INTERFACE "SHELL:--js-library ${WEVO_WEB_LIBRARY}")
set_property(TARGET wevo_display APPEND PROPERTY INTERFACE_LINK_DEPENDS ${WEVO_WEB_LIBRARY})

# The browser build of the display seam: the front, the headless backend and the web backend as
# the window system's. The backend's JavaScript half comes in as an Emscripten library; it runs
# in the program's worker, whose waits block.
file(GLOB WEVO_DISPLAY_SOURCES CONFIGURE_DEPENDS src/*.cpp src/headless/*.cpp src/web/*.cpp)
add_library(wevo_display STATIC ${WEVO_DISPLAY_SOURCES})
target_include_directories(wevo_display PUBLIC include PRIVATE src)
wevo_target_defaults(wevo_display)
set(WEVO_WEB_LIBRARY ${CMAKE_CURRENT_SOURCE_DIR}/src/web/web_display.js)
target_link_options(wevo_display INTERFACE "SHELL:--js-library ${WEVO_WEB_LIBRARY}")
set_property(TARGET wevo_display APPEND PROPERTY INTERFACE_LINK_DEPENDS ${WEVO_WEB_LIBRARY})

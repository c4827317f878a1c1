# The platform this build is for, chosen here and nowhere else. The layers build what the
# variables below name, and none of them asks which system or compiler this is.
#   desktop   the desktop's window through SDL2 (X11 or Wayland), and the headless display
#   headless  the headless display alone, without SDL (-DWEVO_SDL=OFF): the program, the
#             recorder, the tools and the tests that need no window system
#   web       the page, compiled by Emscripten (scripts/web), and the headless display
option(WEVO_SDL "Build the desktop's window through SDL2 (OFF: the headless display alone)" ON)
if(EMSCRIPTEN)
  set(WEVO_PLATFORM web)
elseif(WEVO_SDL)
  set(WEVO_PLATFORM desktop)
else()
  set(WEVO_PLATFORM headless)
endif()

# WEVO_DISPLAYS: the table of displays (platform/display/src/<name>/), in the order that a
# program tries them when WEVO_DISPLAY names none. WEVO_TEXT: the text backend
# (platform/gdi/text/src/<name>/). WEVO_MAIN: the process entry (platform/framework/main/).
# WEVO_NATIVE_TOOLS: whether the tools, tests, benchmarks and fuzz targets are built here.
if(WEVO_PLATFORM STREQUAL web)
  set(WEVO_DISPLAYS web headless)
  set(WEVO_TEXT web)
  set(WEVO_MAIN web_main.cpp)
  set(WEVO_NATIVE_TOOLS OFF)
elseif(WEVO_PLATFORM STREQUAL desktop)
  set(WEVO_DISPLAYS sdl headless)
  set(WEVO_TEXT freetype)
  set(WEVO_MAIN appmain.cpp)
  set(WEVO_NATIVE_TOOLS ON)
else()
  set(WEVO_DISPLAYS headless)
  set(WEVO_TEXT freetype)
  set(WEVO_MAIN appmain.cpp)
  set(WEVO_NATIVE_TOOLS ON)
endif()
message(STATUS "Wevo's platform: ${WEVO_PLATFORM} (displays: ${WEVO_DISPLAYS})")

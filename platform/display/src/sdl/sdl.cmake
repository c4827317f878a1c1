# The desktop's window through SDL2, with what it does on X11 and on Wayland itself.
find_package(SDL2 CONFIG QUIET)
if(TARGET SDL2::SDL2)
  set(WEVO_SDL2 SDL2::SDL2)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(WEVO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
  set(WEVO_SDL2 PkgConfig::WEVO_SDL2)
endif()
target_link_libraries(wevo_display PRIVATE ${WEVO_SDL2})

# What the SDL backend does on X11 and on Wayland itself, beside SDL, needs the window system's
# client library and an SDL built with its driver: then src/sdl/<name> is built, else
# src/sdl/none/no_<name>.cpp, which says there is nothing of it here (SDL's own defaults, wait
# and window surface stand).
include(CheckSymbolExists)
function(wevo_display_window_system name sdl_driver library)
  set(CMAKE_REQUIRED_LIBRARIES ${WEVO_SDL2})
  check_symbol_exists(${sdl_driver} SDL.h WEVO_SDL_HAS_${name})
  if(WEVO_SDL_HAS_${name} AND TARGET ${library})
    file(GLOB sources CONFIGURE_DEPENDS src/sdl/${name}/*.cpp)
    target_sources(wevo_display PRIVATE ${sources})
    target_link_libraries(wevo_display PRIVATE ${library})
  else()
    target_sources(wevo_display PRIVATE src/sdl/none/no_${name}.cpp)
  endif()
endfunction()

# X11: the window manager's hints (no minimise or maximise box, every icon size), the wait on
# the X connection and presenting in X images, through Xlib.
find_package(X11 QUIET)
wevo_display_window_system(x11 SDL_VIDEO_DRIVER_X11 X11::X11)

# Wayland: the wait on the Wayland connection and presenting in shared-memory buffers, through
# libwayland-client.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(WEVO_WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
endif()
wevo_display_window_system(wayland SDL_VIDEO_DRIVER_WAYLAND PkgConfig::WEVO_WAYLAND_CLIENT)

# The browser build (scripts/web: emcmake cmake -S . -B build/web): the program as a module
# (wevo.js, wevo.wasm) and the page that runs it (web/), with the menu's font, in the build
# folder, ready to serve.

# Clang, unlike GCC, warns where the class library's CFrameWnd::Create hides CWnd::Create and
# where the program's classes override without saying so, as the framework's idiom has it.
foreach(target wevo_framework wevo_entry wevo_framework_main wevo_imaging wevo_sprites wevo_app
               wevo)
  target_compile_options(${target} PRIVATE -Wno-overloaded-virtual
                         -Wno-inconsistent-missing-override)
endforeach()

# The colour-key copy's generic 16-byte vectors become WebAssembly's SIMD instructions (every
# browser that runs the page has them) rather than sixteen byte-wide steps: a sprite's copy
# costs a third to a half as much. Only here: elsewhere the vectorizer grows the module more
# than it saves time.
set_source_files_properties(${PROJECT_SOURCE_DIR}/sprites/KeyCopy.cpp
                            TARGET_DIRECTORY wevo_sprites PROPERTIES COMPILE_OPTIONS -msimd128)

# The program runs in a dedicated worker (web/worker.js), where its waits block.
target_link_options(wevo PRIVATE
  "SHELL:-s MODULARIZE=1"
  "SHELL:-s EXPORT_NAME=createWevo"
  "SHELL:-s EXIT_RUNTIME=1"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s ENVIRONMENT=worker"
  "SHELL:-s FILESYSTEM=0")

set(WEVO_PAGE_OUTPUTS)
# The page's files beside each build of the program: the menu's font (made with the program's,
# platform/gdi/text) with its licence, and the page's own.
foreach(file index.html begin.js page.js a11y.js offline.js page.css noscript.css worker.js
             presenter.js DejaVuSans.woff2 DejaVuSans.ttf DejaVuSans-LICENSE.txt)
  if(file STREQUAL DejaVuSans-LICENSE.txt)
    set(source ${WEVO_UI_FONT_LICENSE})
  elseif(file MATCHES "^DejaVuSans")
    set(source ${PROJECT_BINARY_DIR}/${file})
  else()
    set(source ${PROJECT_SOURCE_DIR}/web/${file})
  endif()
  if(source STREQUAL ${PROJECT_BINARY_DIR}/${file})
    continue()
  endif()
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/${file}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND WEVO_PAGE_OUTPUTS ${PROJECT_BINARY_DIR}/${file})
endforeach()
add_custom_target(wevo_page ALL DEPENDS ${WEVO_PAGE_OUTPUTS})
add_dependencies(wevo_page wevo_ui_font)
add_dependencies(wevo wevo_page)

include(${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake)

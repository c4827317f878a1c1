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

# The resource compiler runs at build time under Node, with the build machine's files. It
# compiles its WebAssembly synchronously: this Emscripten would fetch it with Node's fetch,
# which takes no file paths.
target_link_options(wevo-rc PRIVATE "SHELL:-s NODERAWFS=1" "SHELL:-s ENVIRONMENT=node"
  "SHELL:-s WASM_ASYNC_COMPILATION=0")

target_link_options(wevo PRIVATE
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
  "SHELL:-s MODULARIZE=1"
  "SHELL:-s EXPORT_NAME=createWevo"
  "SHELL:-s EXIT_RUNTIME=1"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s FILESYSTEM=0")

set(WEVO_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "DejaVu Sans, served with the page for the menu's text (Debian's fonts-dejavu-core)")
if(NOT EXISTS ${WEVO_FONT})
  message(FATAL_ERROR "The page needs DejaVu Sans (${WEVO_FONT}): scripts/deps web installs it")
endif()

set(WEVO_PAGE_FILES index.html page.js page.css)
set(WEVO_PAGE_OUTPUTS)
foreach(file ${WEVO_PAGE_FILES})
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${PROJECT_BINARY_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
    VERBATIM)
  list(APPEND WEVO_PAGE_OUTPUTS ${PROJECT_BINARY_DIR}/${file})
endforeach()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${WEVO_FONT} ${PROJECT_BINARY_DIR}/DejaVuSans.ttf
  DEPENDS ${WEVO_FONT}
  VERBATIM)
list(APPEND WEVO_PAGE_OUTPUTS ${PROJECT_BINARY_DIR}/DejaVuSans.ttf)
add_custom_target(wevo_page ALL DEPENDS ${WEVO_PAGE_OUTPUTS})
add_dependencies(wevo wevo_page)

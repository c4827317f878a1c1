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

# The resource compiler runs at build time under Node, with the build machine's files. It
# compiles its WebAssembly synchronously: this Emscripten would fetch it with Node's fetch,
# which takes no file paths.
target_link_options(wevo-rc PRIVATE "SHELL:-s NODERAWFS=1" "SHELL:-s ENVIRONMENT=node"
  "SHELL:-s WASM_ASYNC_COMPILATION=0")

# The program runs in a dedicated worker (web/worker.js), where its waits block.
target_link_options(wevo PRIVATE
  "SHELL:-s MODULARIZE=1"
  "SHELL:-s EXPORT_NAME=createWevo"
  "SHELL:-s EXIT_RUNTIME=1"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s ENVIRONMENT=worker"
  "SHELL:-s FILESYSTEM=0")

# The menu's font, cut down to what the page can show (web/subset_font.py, with Debian's
# python3-fonttools and python3-brotli): WOFF2, and TrueType for a browser without WOFF2.
set(WEVO_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "DejaVu Sans, served with the page for the menu's text (Debian's fonts-dejavu-core)")
if(NOT EXISTS ${WEVO_FONT})
  message(FATAL_ERROR "The page needs DejaVu Sans (${WEVO_FONT}): scripts/deps web installs it")
endif()
# Debian's Python has Debian's fontTools; a Python from elsewhere on the PATH may not.
if(NOT WEVO_FONT_PYTHON)
  find_program(wevo_debian_python python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CACHE)
  find_program(wevo_path_python python3 NO_CACHE)
  foreach(python ${wevo_debian_python} ${wevo_path_python})
    execute_process(COMMAND ${python} -c "import fontTools.subset, brotli"
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(NOT failed)
      set(WEVO_FONT_PYTHON ${python} CACHE FILEPATH "Python 3 with fontTools and Brotli")
      break()
    endif()
  endforeach()
endif()
if(NOT WEVO_FONT_PYTHON)
  message(FATAL_ERROR "The page's font is cut down with fontTools and Brotli in Python 3: "
                      "scripts/deps web installs python3-fonttools and python3-brotli")
endif()

set(WEVO_FONT_TEXTS ${PROJECT_SOURCE_DIR}/res/wevo.rc ${PROJECT_SOURCE_DIR}/web/index.html
    ${PROJECT_SOURCE_DIR}/web/page.js)
set(WEVO_PAGE_OUTPUTS)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/DejaVuSans.woff2 ${PROJECT_BINARY_DIR}/DejaVuSans.ttf
  COMMAND ${WEVO_FONT_PYTHON} ${PROJECT_SOURCE_DIR}/web/subset_font.py ${WEVO_FONT}
          ${PROJECT_BINARY_DIR}/DejaVuSans.woff2 ${PROJECT_BINARY_DIR}/DejaVuSans.ttf
          ${WEVO_FONT_TEXTS}
  DEPENDS ${WEVO_FONT} ${PROJECT_SOURCE_DIR}/web/subset_font.py ${WEVO_FONT_TEXTS}
  VERBATIM)
list(APPEND WEVO_PAGE_OUTPUTS ${PROJECT_BINARY_DIR}/DejaVuSans.woff2
     ${PROJECT_BINARY_DIR}/DejaVuSans.ttf)

# The page's files beside the program.
foreach(file index.html page.js page.css worker.js presenter.js DejaVuSans.woff2 DejaVuSans.ttf)
  if(file MATCHES "^DejaVuSans")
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
add_dependencies(wevo wevo_page)

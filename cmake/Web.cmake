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

# The program waits by returning to the page: Asyncify instruments the functions that can be
# on the stack at a wait (web/wait_paths.txt) and no others. emcc reads the list one name a line
# and takes '.' for ' ', so comments go and a '.' becomes the wildcard '*'.
set(WEVO_WAIT_PATHS ${PROJECT_SOURCE_DIR}/web/wait_paths.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEVO_WAIT_PATHS})
file(STRINGS ${WEVO_WAIT_PATHS} wevo_wait_lines)
set(wevo_wait_names "")
foreach(line IN LISTS wevo_wait_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "." "*" line "${line}")
  string(APPEND wevo_wait_names "${line}\n")
endforeach()
set(WEVO_ASYNCIFY_ONLY ${PROJECT_BINARY_DIR}/asyncify_only.txt)
file(CONFIGURE OUTPUT ${WEVO_ASYNCIFY_ONLY} CONTENT "${wevo_wait_names}")

set(WEVO_PROGRAM_LINK_OPTIONS
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
  "SHELL:-s ASYNCIFY_ONLY=@${WEVO_ASYNCIFY_ONLY}"
  "SHELL:-s MODULARIZE=1"
  "SHELL:-s EXPORT_NAME=createWevo"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['addRunDependency','removeRunDependency']"
  "SHELL:-s EXIT_RUNTIME=1"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s FILESYSTEM=0")
target_link_options(wevo PRIVATE ${WEVO_PROGRAM_LINK_OPTIONS})
set_property(TARGET wevo APPEND PROPERTY LINK_DEPENDS ${WEVO_ASYNCIFY_ONLY})

# The same program, built to check the list (build/web/checked, a page of its own): function
# names kept, and in every function that Asyncify leaves alone a trap if the program starts or
# ends a wait beneath it, that is, if a function on the stack at a wait is missing from the list.
# The page's test runs its waits; the build checks the calls that can be seen without running
# (web/check_wait_paths.mjs) and fails if one is missing.
add_executable(wevo-checked ${PROJECT_SOURCE_DIR}/app/Wevo.cpp)
target_link_libraries(wevo-checked PRIVATE wevo_app wevo_res wevo_framework_main)
wevo_target_defaults(wevo-checked)
target_compile_options(wevo-checked PRIVATE -Wno-overloaded-virtual -Wno-inconsistent-missing-override)
target_link_options(wevo-checked PRIVATE ${WEVO_PROGRAM_LINK_OPTIONS} --profiling-funcs
  "SHELL:-s BINARYEN_EXTRA_PASSES=--pass-arg=asyncify-asserts")
set_property(TARGET wevo-checked APPEND PROPERTY LINK_DEPENDS ${WEVO_ASYNCIFY_ONLY})
set_target_properties(wevo-checked PROPERTIES OUTPUT_NAME wevo
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/checked)

find_program(WEVO_NODE NAMES node nodejs REQUIRED)
find_program(WEVO_WASM_DIS wasm-dis HINTS ${EMSCRIPTEN_ROOT_PATH}/../bin REQUIRED)
set(WEVO_WAIT_CHECK ${PROJECT_SOURCE_DIR}/web/check_wait_paths.mjs)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/CMakeFiles/wait_paths.checked
  COMMAND ${WEVO_NODE} ${WEVO_WAIT_CHECK} ${WEVO_WASM_DIS} ${PROJECT_BINARY_DIR}/checked/wevo.wasm
          ${WEVO_WAIT_PATHS} wevo_web_wait
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/CMakeFiles/wait_paths.checked
  DEPENDS wevo-checked ${WEVO_WAIT_CHECK} ${WEVO_WAIT_PATHS}
  VERBATIM)
add_custom_target(wevo_wait_paths ALL DEPENDS ${PROJECT_BINARY_DIR}/CMakeFiles/wait_paths.checked)
add_dependencies(wevo wevo_wait_paths)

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
set(WEVO_PAGE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/checked)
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

# The page's files beside each build of the program.
foreach(file index.html begin.js page.js offline.js page.css DejaVuSans.woff2 DejaVuSans.ttf)
  if(file MATCHES "^DejaVuSans")
    set(source ${PROJECT_BINARY_DIR}/${file})
  else()
    set(source ${PROJECT_SOURCE_DIR}/web/${file})
  endif()
  foreach(dir ${WEVO_PAGE_DIRS})
    if(source STREQUAL ${dir}/${file})
      continue()
    endif()
    add_custom_command(
      OUTPUT ${dir}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${file}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND WEVO_PAGE_OUTPUTS ${dir}/${file})
  endforeach()
endforeach()
add_custom_target(wevo_page ALL DEPENDS ${WEVO_PAGE_OUTPUTS})
add_dependencies(wevo wevo_page)
add_dependencies(wevo-checked wevo_page)

include(${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake)

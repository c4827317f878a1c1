# Shared build settings for the project's own targets.

if(WEVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(EMSCRIPTEN)  # the browser build (scripts/web): C++ exceptions as WebAssembly's own
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
endif()
if(WEVO_FUZZ)  # libFuzzer coverage in every library; fuzz/run configures this build with clang
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_compile_definitions(WEVO_MAX_PIXEL_MIB=16)  # see platform/gdi/src/objects.h
  add_link_options(-fsanitize=address,undefined)
endif()

if(NOT EMSCRIPTEN)
  # Each function in a section of its own, and programs linked without the sections that
  # nothing reaches: what the platform.unused test (tests/unused) reads to find unused code.
  add_compile_options(-ffunction-sections)
  add_link_options(-Wl,--gc-sections)
  # The test also reads the programs' debug information, where a function whose every call
  # was inlined is still named: with the tests, every build type carries it (-g leaves GCC's
  # code as it is, so a Release build stays as optimised as a user's).
  if(WEVO_TESTS)
    add_compile_options(-g)
  endif()
endif()

# wevo_target_defaults(<target>): our warnings on our own code, and with WEVO_WERROR (the test
# command's and CI's builds) as errors.
function(wevo_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic $<$<BOOL:${WEVO_WERROR}>:-Werror>
    -Wno-missing-field-initializers
    # GCC 12 reports std::string copies as overlapping at -O3 (a known false positive).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:-Wno-restrict>)
endfunction()

if(WEVO_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# wevo_add_test(<name> [BUILD_ONLY] SOURCES ... LIBS ...): one GoogleTest executable, each of
# its tests registered with CTest; with BUILD_ONLY only built, for its caller to register where
# the tests can run.
function(wevo_add_test name)
  cmake_parse_arguments(T "BUILD_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  wevo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_BUILD_ONLY)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# wevo_add_resources(<target> <script.rc> [INCLUDE_DIRS dir...]): compiles the script with
# wevo-rc at build time into a library <target> that defines the module's resource table.
# Editing the script or anything it reads (headers, bitmaps, icons) rebuilds the table.
# <target> is an object library: link it straight into the executable, exactly one per
# program. (In a static archive the table would be dropped, because only the kernel, which
# comes later on the link line, refers to it.)
# The C preprocessor that reads the scripts: the build's C compiler, or for the page (whose
# compiler is Emscripten's) the build machine's.
if(EMSCRIPTEN)
  find_program(WEVO_HOST_CC NAMES cc gcc clang REQUIRED)
  set(WEVO_RC_CPP ${WEVO_HOST_CC})
else()
  set(WEVO_RC_CPP ${CMAKE_C_COMPILER})
endif()
function(wevo_add_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDE_DIRS" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  set(include_args)
  foreach(dir ${R_INCLUDE_DIRS})
    get_filename_component(dir_path ${dir} ABSOLUTE)
    list(APPEND include_args -I ${dir_path})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${WEVO_RC_COMMAND} --cpp ${WEVO_RC_CPP} ${include_args} --depfile ${out}.d -o ${out}
            ${script_path}
    DEPENDS ${WEVO_RC_DEPENDS} ${script_path}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  add_library(${target} OBJECT ${out})
  target_link_libraries(${target} PUBLIC wevo_kernel)
  wevo_target_defaults(${target})
endfunction()

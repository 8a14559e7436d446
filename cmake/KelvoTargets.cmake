# Shared compile settings and the two helpers every folder uses:
#   kelvo_library(<target> [REGISTERS] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#   kelvo_tests(<target> SOURCES ... [DEPS ...])
#
# REGISTERS marks a library whose classes, modules or console variables
# register themselves from static objects that nothing else references. Every
# target that names it in DEPS then links it whole, so no registration is lost
# and no consumer has to remember to ask for it. A library must be declared
# before the targets that depend on it.

set(KELVO_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
# A local that hides another local; clang names that warning differently.
# (struct and class in declarations of one type matter to the Microsoft ABI only.)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND KELVO_WARNINGS -Wshadow -Wno-mismatched-tags)
else()
  list(APPEND KELVO_WARNINGS -Wshadow=local)
endif()

if(KELVO_SANITIZE)
  set(KELVO_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${KELVO_SAN_FLAGS})
  add_link_options(${KELVO_SAN_FLAGS})
  # Every test executable carries the debug info of all it links; compressed,
  # a sanitizer tree takes a fraction of the disk and symbolizes the same.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# A libFuzzer build (clang only, scripts/build-fuzzers): every library is
# compiled with coverage instrumentation, so the fuzz targets see the code
# they drive and not only their own harness.
if(KELVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KELVO_FUZZ needs clang")
  endif()
  set(KELVO_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${KELVO_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

function(kelvo_apply_settings target)
  target_compile_options(${target} PRIVATE ${KELVO_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The link items for DEPS: registering libraries wrapped to be linked whole.
function(kelvo_link_items out)
  set(items)
  foreach(dep IN LISTS ARGN)
    get_property(registers GLOBAL PROPERTY KELVO_REGISTERS_${dep})
    if(registers)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      list(APPEND items ${dep})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

function(kelvo_library target)
  cmake_parse_arguments(ARG "REGISTERS" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  kelvo_apply_settings(${target})
  kelvo_link_items(deps ${ARG_DEPS})
  kelvo_link_items(private_deps ${ARG_PRIVATE_DEPS})
  target_link_libraries(${target} PUBLIC ${deps} PRIVATE ${private_deps})
  if(ARG_REGISTERS)
    set_property(GLOBAL PROPERTY KELVO_REGISTERS_${target} TRUE)
  endif()
endfunction()

# Links an executable (or a library declared without kelvo_library) to DEPS
# the way kelvo_library does.
function(kelvo_link target)
  kelvo_link_items(deps ${ARGN})
  target_link_libraries(${target} PRIVATE ${deps})
endfunction()

# kelvo_fuzzer(<target> SOURCES ... DEPS ...): a libFuzzer executable, made
# only in a KELVO_FUZZ build.
function(kelvo_fuzzer target)
  if(NOT KELVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  kelvo_apply_settings(${target})
  kelvo_link(${target} ${ARG_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

function(kelvo_tests target)
  if(NOT KELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  kelvo_apply_settings(${target})
  kelvo_link_items(deps ${ARG_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      KELVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # Tests find fixtures relative to their own folder.
  gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300
                 # The machine id and other per-user state stay inside the build folder.
                 ENVIRONMENT "KELVO_USER_CONFIG_DIR=${CMAKE_BINARY_DIR}/test-user-config/")
endfunction()

if(KELVO_BUILD_TESTS)
  include(GoogleTest)
endif()

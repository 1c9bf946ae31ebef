# Shared build helpers: warnings, sanitizers and test registration.

if(KORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

function(korvex_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2)
  if(KORVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every target lists its sources and the targets it depends on by name. The names are checked
# once all folders are read (korvex_check_dependencies), so a misspelt one stops the configure
# instead of turning into a linker flag.
function(korvex_record_dependencies target)
  set_property(TARGET ${target} PROPERTY KORVEX_DEPENDENCIES ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KORVEX_TARGETS ${target})
endfunction()

function(korvex_check_dependencies)
  get_property(targets GLOBAL PROPERTY KORVEX_TARGETS)
  foreach(target ${targets})
    get_target_property(deps ${target} KORVEX_DEPENDENCIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep ${deps})
      if(NOT TARGET ${dep})
        message(FATAL_ERROR "${target} depends on ${dep}, which is no target")
      endif()
    endforeach()
  endforeach()
endfunction()

# korvex_library(name SOURCES ... DEPS ...): a static library of one folder.
function(korvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  korvex_warnings(${name})
  korvex_record_dependencies(${name} ${ARG_DEPS})
endfunction()

# korvex_test(name [SERIAL] SOURCES ... DEPS ... [NEEDS ...] [DEFINITIONS ...]): a GoogleTest
# executable, discovered into CTest. SERIAL runs its tests one at a time, apart from all others:
# the terminal suites time key sequences, which a machine busy with the whole suite in parallel
# would upset. NEEDS names the targets built before it: the programs and files its tests use.
function(korvex_test name)
  if(NOT KORVEX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;DEPS;NEEDS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  korvex_warnings(${name})
  korvex_record_dependencies(${name} ${ARG_DEPS} ${ARG_NEEDS})
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS}
    KORVEX_BINARY_DIR="${PROJECT_BINARY_DIR}" KORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_SERIAL)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 30
      PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# Programs land at the top of the build directory.
function(korvex_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  korvex_warnings(${name})
  korvex_record_dependencies(${name} ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # The C++ runtime is linked in: a batch run is over in milliseconds, and loading and binding
  # the shared one was a good part of them. (The sanitizers bring their own runtime.)
  if(NOT KORVEX_SANITIZE)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

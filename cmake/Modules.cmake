# One call per module states its sources and the modules it links against,
# so the dependency table lives in one place and the linker checks it.
function(kv_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_LINKS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
endfunction()

# A module's stand-alone program, built beside the libraries.
function(kv_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LINKS})
  add_dependencies(${name} pics)
endfunction()

# A library that tests preload into a program, built beside its tests: the programs' directory
# holds only what ships, the programs and the libraries they load.
function(kv_preload_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${L_SOURCES})
  target_link_libraries(${name} PRIVATE ${L_LINKS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Builds made before kept these beside the programs; a copy left there would still be picked up.
  file(REMOVE ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/lib${name}.so)
endfunction()

# A GoogleTest program. DATABASE: its tests need the PostgreSQL sandbox fixture. STANDBY: they
# need its hot standby too.
# TZ: the time zone the test process runs in.
function(kv_test name)
  cmake_parse_arguments(T "DATABASE;STANDBY" "TZ" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${T_LINKS})
  add_dependencies(${name} pics)
  set(props "")
  if(T_STANDBY)
    # The standby's setup and cleanup require the sandbox, which holds it up around these tests.
    list(APPEND props FIXTURES_REQUIRED pg_standby)
  elseif(T_DATABASE)
    list(APPEND props FIXTURES_REQUIRED pg_sandbox)
  endif()
  if(T_TZ)
    list(APPEND props ENVIRONMENT "TZ=${T_TZ}")
  endif()
  # A parameterised test is named by its case's name alone: ctest would otherwise append the
  # case's bytes to it.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       TEST_PREFIX "${name}." PROPERTIES ${props} TIMEOUT 300)
endfunction()

# A short run of a benchmark in every test pass, so it keeps building and running; it never
# judges a time. DATABASE: it runs against the PostgreSQL sandbox fixture.
function(kv_bench_smoke name)
  cmake_parse_arguments(B "DATABASE" "" "ARGS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${name}_smoke COMMAND ${name} ${B_ARGS})
  set_tests_properties(${name}_smoke PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  if(B_DATABASE)
    set_tests_properties(${name}_smoke PROPERTIES FIXTURES_REQUIRED pg_sandbox)
  endif()
endfunction()

# Puts the throw hook into every program of the build, whichever way it was made (kv_program,
# kv_test or a bare add_executable), so that no link line can leave one without it, and lists
# the programs in KV_PROGRAM_LIST for the test that checks their bindings. Called once, after
# every directory has been added.
function(kv_hook_every_program)
  set(programs "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE throw_hook)
        string(APPEND programs "$<TARGET_FILE:${target}>\n")
      endif()
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${KV_PROGRAM_LIST} CONTENT "${programs}")
endfunction()

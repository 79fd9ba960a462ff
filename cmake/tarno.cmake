# One place that sets the language standard, warnings and sanitizer flags on a target.
function(tarno_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
  if(TARNO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of the project: one per folder.
function(tarno_library name)
  add_library(${name} STATIC ${ARGN})
  tarno_target_defaults(${name})
endfunction()

# A test program of the project, registered with CTest through GoogleTest discovery.
function(tarno_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tarno_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tarno_platform_testing GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# A program of the project: built into bin/, installed into bin/ and listed in the
# global property TARNO_PROGRAMS, from which the install rules take its man page
# (docs/man/<name>.1) and the package its contents.
function(tarno_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  tarno_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY TARNO_PROGRAMS ${name})
endfunction()

# One function for a library, one for a program, one for a test executable, so that
# every target gets the same standard, warnings and precompiled headers.

set(KORVENA_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# korvena_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...] [WIDGETS])
# WIDGETS selects the precompiled header with QtWidgets; otherwise QtCore only.
function(korvena_library name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPENDS} PRIVATE ${A_PRIVATE_DEPENDS})
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS})
  _korvena_pch(${name} ${A_WIDGETS})
endfunction()

# korvena_program(NAME SOURCES ... DEPENDS ...)
function(korvena_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} korvena_build_info)
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  _korvena_pch(${name} TRUE)
endfunction()

# korvena_test(NAME SOURCES ... DEPENDS ... [WIDGETS])
# One CTest entry per executable: a test executable shares one fresh database among its cases.
function(korvena_test name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fixture_check.cpp)
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} korvena_test_support GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  _korvena_pch(${name} ${A_WIDGETS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED korvena_db_template
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVENA_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVENA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 900)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# Each target compiles its own precompiled header: sharing one (REUSE_FROM) breaks as soon as
# two targets differ in their Qt module definitions.
function(_korvena_pch target widgets)
  if(widgets)
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h)
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
  endif()
endfunction()

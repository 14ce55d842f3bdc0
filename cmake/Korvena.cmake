# One function for a library, one for a program, one for a test executable, so that
# every target gets the same standard, warnings and precompiled headers.

set(KORVENA_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Unity builds of the libraries and programs: each target's sources compile in batches, so the
# precompiled header is loaded and the common templates are instantiated once per batch instead
# of once per source. Names in anonymous namespaces must then be unique within a target (tests
# included: helpers that several test files need live in tests/support).
option(KORVENA_UNITY "Compile each target's sources in batches (unity build)" ON)
set(KORVENA_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# korvena_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...] [WIDGETS]
#                 [INCLUDE_ROOT DIR])
# WIDGETS selects the precompiled header with QtWidgets; otherwise QtCore only. INCLUDE_ROOT is
# the folder the library's users include from (default: the library's own folder).
function(korvena_library name)
  cmake_parse_arguments(A "WIDGETS" "INCLUDE_ROOT" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(NOT A_INCLUDE_ROOT)
    set(A_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${A_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${A_DEPENDS} PRIVATE ${A_PRIVATE_DEPENDS})
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS})
  korvena_pch(${name} ${A_WIDGETS})
  korvena_unity(${name})
  korvena_automoc(${name} ${A_SOURCES})
endfunction()

# korvena_program(NAME SOURCES ... DEPENDS ...)
function(korvena_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} korvena_build_info)
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  korvena_pch(${name} TRUE)
  korvena_unity(${name})
  korvena_automoc(${name} ${A_SOURCES})
endfunction()

# korvena_test(NAME SOURCES ... DEPENDS ... [WIDGETS])
# One CTest entry per executable: a test executable shares one fresh database among its cases.
function(korvena_test name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fixture_check.cpp)
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} korvena_test_support GTest::gtest GTest::gmock)
  # A fixture in a file's anonymous namespace looks like a header's to GCC once the file is part
  # of a unity batch; it is still private to that executable.
  target_compile_options(${name} PRIVATE ${KORVENA_WARNINGS} $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  korvena_pch(${name} ${A_WIDGETS})
  korvena_unity(${name})
  korvena_automoc(${name} ${A_SOURCES})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED korvena_db_template
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVENA_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVENA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 900)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# Two precompiled headers for the whole tree, each compiled once by a target of its own and
# reused by every target of its kind: compiling one per target cost more than all the sources.
# GCC takes a reused header when the definitions it reads match (QT_CORE_LIB, and QT_GUI_LIB and
# QT_WIDGETS_LIB for the widgets one) and the code model flags (-fPIC) agree; definitions it
# never reads (QT_TESTLIB_LIB, GTEST_HAS_PTHREAD, a test's paths) do no harm. A target that
# breaks that rule fails to compile (-Werror=invalid-pch) instead of quietly parsing it all.
foreach(_kind core widgets)
  add_library(korvena_pch_${_kind} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_precompile_headers(korvena_pch_${_kind} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_${_kind}.h)
  # The same warnings as its users: -Wpedantic changes the predefined macros.
  target_compile_options(korvena_pch_${_kind} PRIVATE ${KORVENA_WARNINGS})
  set_target_properties(korvena_pch_${_kind} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
endforeach()
target_link_libraries(korvena_pch_core PRIVATE Qt6::Core)
target_link_libraries(korvena_pch_widgets PRIVATE Qt6::Widgets)

# korvena_pch(TARGET WIDGETS): the shared precompiled header with QtWidgets (TRUE) or QtCore only.
function(korvena_pch target widgets)
  if(widgets)
    target_precompile_headers(${target} REUSE_FROM korvena_pch_widgets)
  else()
    target_precompile_headers(${target} REUSE_FROM korvena_pch_core)
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=invalid-pch>)
endfunction()

function(korvena_unity target)
  if(KORVENA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVENA_UNITY_BATCH})
  endif()
endfunction()

# korvena_automoc(TARGET SOURCES...): moc runs only for targets that have something to moc. A
# target without Q_OBJECT, Q_GADGET or Q_NAMESPACE in its sources (or in the header beside each
# source) would still compile an empty moc file through the precompiled header, which costs
# seconds per target.
function(korvena_automoc target)
  set(_needs FALSE)
  foreach(_src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${CMAKE_CURRENT_SOURCE_DIR}/${_src}")
    endif()
    get_filename_component(_dir "${_src}" DIRECTORY)
    get_filename_component(_base "${_src}" NAME_WE)
    foreach(_file "${_src}" "${_dir}/${_base}.h")
      if(EXISTS "${_file}")
        file(STRINGS "${_file}" _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"" LIMIT_COUNT 1)
        if(_hits)
          set(_needs TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(_needs)
      break()
    endif()
  endforeach()
  if(NOT _needs)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

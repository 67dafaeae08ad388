# Shared helpers for the libraries, their tests and the benchmarks.

# veltrana_library(NAME [DEPS ...] [PRIVATE_DEPS ...])
# One target per library: sources are every .cpp under src/, the public
# headers live under include/<NAME>/.
function(veltrana_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)
    message(STATUS "${name}: no sources yet, not built")
    return()
  endif()
  add_library(${name} ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(VELTRANA_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    veltrana_tests(${name})
  endif()
endfunction()

# Every folder under tests/ becomes one test program <library>-<folder>-tests,
# registered with CTest as <library>.<folder>, linked with the library (or
# with LINK, for a program whose code sits in a library of another name).
# Tests read their data from VELTRANA_SOURCE_DIR (the project root) and
# VELTRANA_TEST_DIR (their folder).
function(veltrana_tests library)
  cmake_parse_arguments(ARG "" "LINK" "" ${ARGN})
  set(linked ${library})
  if(ARG_LINK)
    set(linked ${ARG_LINK})
  endif()
  file(GLOB groups LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(dir ${groups})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(group ${dir} NAME)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
      continue()
    endif()
    set(target ${library}-${group}-tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${linked} veltrana-testing GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      VELTRANA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      VELTRANA_TEST_DIR="${dir}")
    add_test(NAME ${library}.${group} COMMAND ${target} --gtest_brief=1
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endforeach()
endfunction()

# veltrana_order_code(TARGET)
# Links a program of the engine with its functions in the order of
# tools/code-order/sections.txt (the most executed while typing first) and
# without the sections nothing reaches. Typing runs well under a megabyte of
# the engine's code, but spread over the whole text, and each page fault
# maps the pages around it as well: unordered, nearly all of the text became
# resident. Release builds on ELF only, where the compiler gave every
# function its own section (VELTRANA_CODE_ORDER, top level); elsewhere a
# no-op.
function(veltrana_order_code target)
  if(NOT VELTRANA_CODE_ORDER_ACTIVE)
    return()
  endif()
  set(order ${PROJECT_SOURCE_DIR}/tools/code-order/sections.txt)
  target_link_options(${target} PRIVATE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-fuse-ld=gold;LINKER:--section-ordering-file=${order};LINKER:--gc-sections>")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
endfunction()

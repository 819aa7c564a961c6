# Helpers shared by every module's CMakeLists.txt.

# zen_add_library(NAME SOURCES... [LIBS ...]): a static format library whose
# headers are included from the project root ("archive/pak_directory.h").
function(zen_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# zen_add_program(NAME SOURCES... [LIBS ...]): a program built into build/bin.
function(zen_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# zen_add_test(NAME SOURCES... [LIBS ...]): a GoogleTest executable run by CTest.
# Tests know the testdata folder and the programs' folder.
function(zen_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zen_testsupport GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# zen_add_module(FOLDER): adds a module folder unless ZEN_SKIP_MODULES names it.
function(zen_add_module dir)
  if(NOT dir IN_LIST ZEN_SKIP_MODULES)
    add_subdirectory(${dir})
  endif()
endfunction()

# zen_forbid_gui(TARGETS...): fails the configure step when a format library
# links a GUI toolkit.
function(zen_forbid_gui)
  foreach(t ${ARGN})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    foreach(l ${libs})
      if(l MATCHES "Qt")
        message(FATAL_ERROR "${t} must run without a window but links ${l}")
      endif()
    endforeach()
  endforeach()
endfunction()

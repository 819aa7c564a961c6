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

# The window toolkit, by folder. Only the window programs' folders may link
# Qt: every other library runs without a window, and may not link Qt either
# directly or through the project's libraries it links. Checked once every
# folder has been read (zen_check_gui_by_folder, deferred to the end of the
# configure step), so a new library is held to it from its first line.
set(ZEN_GUI_FOLDERS explorer viewer qtports desktop)
# Libraries inside those folders that run without a window all the same.
set(ZEN_GUI_FREE_LIBRARIES zen_resource_handlers)
# The one exception: tools/mkdemo writes the demo folder's standard pictures
# (PNG, JPEG, ...) with Qt Gui's image writers. Its library may link Qt6::Gui
# and nothing else of Qt.
set(ZEN_GUI_EXCEPTION_FOLDER tools/mkdemo)
set(ZEN_GUI_EXCEPTION_LINKS Qt6::Gui)

# Every target defined in `dir` and the folders below it.
function(_zen_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _zen_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The Qt libraries `target` links: its own, and those of the project's
# libraries it links, however deep (imported libraries are not entered).
function(_zen_qt_links target out)
  set(qt)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS direct interface)
      # $<LINK_ONLY:x> names a private link of a static library; "::@(...)"
      # marks links made from another folder.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "NOTFOUND$" OR item MATCHES "^::@")
        continue()
      endif()
      if(item MATCHES "(^|[^A-Za-z0-9_])Qt[0-9]*::" OR item MATCHES "(^|/)libQt[0-9]")
        list(APPEND qt ${item})
      elseif(TARGET ${item})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
          set(item ${aliased})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${item})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES qt)
  set(${out} ${qt} PARENT_SCOPE)
endfunction()

# Fails the configure step, naming every library outside ZEN_GUI_FOLDERS
# that links Qt and what it links.
function(zen_check_gui_by_folder)
  _zen_targets_below(${PROJECT_SOURCE_DIR} targets)
  list(JOIN ZEN_GUI_FOLDERS "|" gui)
  set(breaches)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    if(folder MATCHES "^(${gui})(/|$)" AND NOT t IN_LIST ZEN_GUI_FREE_LIBRARIES)
      continue()
    endif()
    _zen_qt_links(${t} qt)
    if(folder STREQUAL ZEN_GUI_EXCEPTION_FOLDER)
      list(REMOVE_ITEM qt ${ZEN_GUI_EXCEPTION_LINKS})
    endif()
    if(qt)
      list(JOIN qt ", " links)
      string(APPEND breaches "\n  ${t} (${folder}/) links ${links}")
    endif()
  endforeach()
  if(breaches)
    list(JOIN ZEN_GUI_FOLDERS "/, " allowed)
    message(FATAL_ERROR "Libraries that must run without a window link Qt:${breaches}\n"
      "Only the libraries of ${allowed}/ may link Qt (and ${ZEN_GUI_EXCEPTION_FOLDER}/ "
      "${ZEN_GUI_EXCEPTION_LINKS} alone); "
      "move the Qt part there, or link it from a program instead.")
  endif()
endfunction()
cmake_language(DEFER CALL zen_check_gui_by_folder)

add_compile_options(-Wall -Wextra -Wno-cast-function-type)
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 STRSAFE_NO_DEPRECATE)
# No MinGW runtime DLL travels with the programs.
add_link_options(-static -static-libgcc -static-libstdc++)

set(core_sources ${TAVLO_CORE_SOURCES})
if(NOT TAVLO_WINDOWS_TESTS)
  # The shipped tree builds no stand-in: their pure parts stay out of the programs' core.
  list(FILTER core_sources EXCLUDE REGEX "/peers/")
endif()
add_library(tavlo_core STATIC ${core_sources})
target_include_directories(tavlo_core PUBLIC ${CMAKE_SOURCE_DIR})

# The thin window layer and the shared helpers (ANSI).
add_library(tavlo_ui STATIC
  ui/app.cpp ui/window.cpp ui/frame_window.cpp ui/dialog.cpp ui/controls.cpp
  ui/message_box.cpp ui/pump_wait.cpp ui/trace.cpp ui/program_folder.cpp)
target_link_libraries(tavlo_ui PUBLIC tavlo_core comctl32)

# The recorder's subsystems, without its entry point, so that tests link the same code. Every
# .cpp under recorder/ belongs here except the entry point and the pure core (built above).
file(GLOB_RECURSE recorder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/recorder/*.cpp)
list(REMOVE_ITEM recorder_sources ${CMAKE_SOURCE_DIR}/recorder/app/tavlo_main.cpp ${TAVLO_CORE_SOURCES})
add_library(tavlo_recorder STATIC ${recorder_sources})
target_link_libraries(tavlo_recorder PUBLIC tavlo_ui shell32 ole32 oleaut32 uuid strmiids advapi32
  winmm gdi32 comdlg32 ws2_32)

file(GLOB recorder_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/recorder/resources/*.rc)
# windres reports nothing a script includes: the scripts that include the recorder's resources are
# rebuilt when its templates, ids or bitmaps change.
file(GLOB recorder_resource_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/recorder/resources/*.rc
  ${CMAKE_SOURCE_DIR}/recorder/resources/*.h ${CMAKE_SOURCE_DIR}/recorder/resources/*.manifest
  ${CMAKE_SOURCE_DIR}/recorder/resources/skin/*)
set_source_files_properties(${recorder_resources} PROPERTIES OBJECT_DEPENDS "${recorder_resource_inputs}")
add_executable(Tavlo WIN32 recorder/app/tavlo_main.cpp ${recorder_resources})
target_link_libraries(Tavlo PRIVATE tavlo_recorder)

# auxrelay, a Unicode program: its own window code; of the rest only protocol/ and the pure
# core's relay rules (the linker takes nothing else from tavlo_core).
add_library(relay_program STATIC relay/audio_trell.cpp relay/shared_memory.cpp relay/counterparts.cpp
  relay/packet_forwarder.cpp relay/wave_file.cpp relay/audio_data_map.cpp relay/wave_meter.cpp
  relay/relay_dialog.cpp)
target_compile_definitions(relay_program PUBLIC UNICODE _UNICODE)
target_link_libraries(relay_program PUBLIC tavlo_core winmm gdi32 user32 advapi32)
set_source_files_properties(relay/resources/auxrelay.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/relay/resources/auxrelay.exe.manifest;${CMAKE_SOURCE_DIR}/relay/resources/auxrelay.ico")
add_executable(auxrelay WIN32 relay/relay_main.cpp relay/resources/auxrelay.rc)
target_link_options(auxrelay PRIVATE -municode)
target_link_libraries(auxrelay PRIVATE relay_program)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(TAVLO_WINDOWS_TESTS)
  add_subdirectory(tests/support)
  add_subdirectory(tests/shell)
  add_subdirectory(tests/e2e)
  add_subdirectory(tests/graphs)
  add_subdirectory(tests/recording)
  add_subdirectory(tests/relay)
  # Stand-ins for the outside components and the benchmarks: test build only.
  foreach(dir peers bench)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
else()
  # The shipped programs: PE32, GUI, importing only DLLs that Windows (and Wine) provide.
  enable_testing()
  add_test(NAME pe_format COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/check_pe.sh
           $<TARGET_FILE:Tavlo> $<TARGET_FILE:auxrelay>)
  # The core's tests in the form we ship: 32-bit sizes, pointers and structure layouts.
  add_subdirectory(tests/core)
endif()

# Version resources of the stand-ins and the tree's MSI installer, with the installer's tests.
include(cmake/packaging.cmake)
add_subdirectory(tests/installer)

# Tests of this tree share one Wine session, display and sound card: one at a time, while ./test
# runs the native tests beside them, and started first, as they take longest. ./test's ctest
# includes this file after reading the trees (properties set here would stay in this folder).
tavlo_tree_property(${CMAKE_SOURCE_DIR} TESTS tavlo_tree_tests)
# The 32-bit core tests run in a Wine prefix and server of their own, beside the others.
list(REMOVE_ITEM tavlo_tree_tests core_tests_win32)
list(JOIN tavlo_tree_tests " " tavlo_tree_tests)
file(WRITE ${CMAKE_BINARY_DIR}/wine_session.cmake
     "set_tests_properties(${tavlo_tree_tests} PROPERTIES RESOURCE_LOCK wine_session COST 100)\n")

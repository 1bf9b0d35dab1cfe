# The pure core: no <windows.h>. Built natively (tests, sanitizers, fuzzing) and into the programs.
set(TAVLO_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/recorder/settings/settings_text.cpp
  ${CMAKE_SOURCE_DIR}/recorder/engine/capture_region.cpp
  ${CMAKE_SOURCE_DIR}/recorder/engine/file_naming_core.cpp
  ${CMAKE_SOURCE_DIR}/recorder/engine/wm_profile_text.cpp
  ${CMAKE_SOURCE_DIR}/ui/path_split.cpp
  ${CMAKE_SOURCE_DIR}/ui/command_line.cpp
  ${CMAKE_SOURCE_DIR}/recorder/engine/vidgrab_command.cpp
  ${CMAKE_SOURCE_DIR}/recorder/app/panel_layout.cpp
  ${CMAKE_SOURCE_DIR}/recorder/region/marker_geometry.cpp
  ${CMAKE_SOURCE_DIR}/peers/wav_dest/wav_header.cpp
  ${CMAKE_SOURCE_DIR}/peers/wave_capture/capture_format.cpp
)

# The pure core: no <windows.h>. Built natively (tests, sanitizers, fuzzing) and into the programs;
# files under peers/ belong to the stand-ins and are left out of the shipped programs' build.
set(TAVLO_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/recorder/settings/settings_text.cpp
  ${CMAKE_SOURCE_DIR}/recorder/settings/settings_form.cpp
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
  ${CMAKE_SOURCE_DIR}/peers/avi_mux/avi_writer.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/bit_writer.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/mpeg2_tables.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/dct.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/yuv_picture.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/mpeg2_video.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/program_stream.cpp
  ${CMAKE_SOURCE_DIR}/peers/mpeg/ps_retimer.cpp
  ${CMAKE_SOURCE_DIR}/peers/wmvcore/wm_profile_xml.cpp
  ${CMAKE_SOURCE_DIR}/peers/asf_writer/asf_mux.cpp
  ${CMAKE_SOURCE_DIR}/peers/asf_writer/video_frame.cpp
)

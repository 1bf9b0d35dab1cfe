#!/usr/bin/env bash
# Lays out a program folder: the programs and what lies beside them. Prints the folder.
# The installers carry exactly what this script lays out (installer/make_msi.py stages with it).
#   scripts/install-program.sh [--installer] FOLDER
# TAVLO_TREE picks the build: win64 (default; the test build, with the stand-in programs) or
# win32 (the shipped programs alone). --installer writes the first Settings.ini as the
# installers ship it: no recordings folder, so the program makes the user's own on first start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
tree=${TAVLO_TREE:-win64}
installer=""
if [ "${1:-}" = --installer ]; then installer=1; shift; fi
dest=${1:?folder}
mkdir -p "$dest"
cp "$build/$tree/Tavlo.exe" "$build/$tree/auxrelay.exe" "$dest/"
# The recorder's sounds (recorder/resources/make_sounds.py writes them).
cp "$root"/recorder/resources/sounds/*.wav "$dest/"
# The outside programs the recorder starts from its own folder (stand-ins of the test build):
# vidgrab.exe, clipweld.exe and sonvu.exe; and the relay program's hook library, loaded from its
# folder.
if [ "$tree" = win64 ]; then
  if [ -f "$build/win64/sndtap.dll" ]; then cp "$build/win64/sndtap.dll" "$dest/"; fi
  for program in vidgrab clipweld sonvu; do
    stand_in=$build/win64/peers/programs/$program.exe
    if [ -f "$stand_in" ]; then cp "$stand_in" "$dest/"; fi
  done
fi
# A first Settings.ini, unless the folder has one (the user's choices stay). The test build
# records on this machine: Windows Media 9 through the stand-ins of the prefix, audio from the
# stand-in wave capture device, recordings into the program folder's "Recordings". The shipped
# build starts without an audio source, so the first start offers the audio set-up.
if [ ! -f "$dest/Settings.ini" ]; then
  folder=""
  if [ -z "$installer" ]; then
    folder=$(cd "$dest" && pwd)/Recordings
    mkdir -p "$folder"
    folder="Z:${folder//\//\\}"
  fi
  audio=("Audio Source: Tavlo Wave Capture" "Audio Input: Stereo Mix" "Audio Output: Capture"
    "Audio Test Done: 1" "Audio Message: 0")
  [ "$tree" = win64 ] || audio=("Audio Source: " "Audio Input: " "Audio Output: "
    "Audio Test Done: 0" "Audio Message: 1")
  stars=$(printf '%*s' 53 '' | tr ' ' '*')
  {
    printf '%s\r\n' "Vendral Settings -- Do not delete or alter" "$stars" \
      "Recording Folder: $folder" "Protocol: 1" "Video Bitrate: 1200" "Audio Bitrate: 64" \
      "Frame Rate: 15" "${audio[0]}" "${audio[1]}" "${audio[2]}" "Max File Size: 0" \
      "Max File Time: 0" "${audio[3]}" "Hide: 0" "Audio Only: 0" "Video Only: 0" "Video Accel: 0" \
      "OnTop: 0" "${audio[4]}" "Video Message: 0" "Player: 0" "Audio_Trell: 0" \
      "Audio Compression: 0" "AutoWnd: 0" "Install: 0" "$stars"
    printf '%s' "Copyright (C) Tavlo Software. All rights reserved."
  } >"$dest/Settings.ini"
fi
echo "$dest"

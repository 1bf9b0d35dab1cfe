#!/usr/bin/env bash
# Lays out a program folder: the programs and what lies beside them. Prints the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}
dest=${1:?folder}
mkdir -p "$dest"
cp "$build/${TAVLO_TREE:-win64}/Tavlo.exe" "$build/${TAVLO_TREE:-win64}/auxrelay.exe" "$dest/"
# The relay program's hook library (its stand-in, of the test build), loaded from its folder.
if [ -f "$build/win64/sndtap.dll" ]; then cp "$build/win64/sndtap.dll" "$dest/"; fi
# The outside programs the recorder starts from its own folder (stand-ins of the test build):
# vidgrab.exe, clipweld.exe and sonvu.exe.
for program in vidgrab clipweld sonvu; do
  stand_in=$build/win64/peers/programs/$program.exe
  if [ -f "$stand_in" ]; then cp "$stand_in" "$dest/"; fi
done
# A first Settings.ini that records on this machine, unless the folder has one (the user's
# choices stay): Windows Media 9 through the stand-ins of the prefix, audio from the stand-in
# wave capture device, recordings into the program folder's "Recordings".
if [ ! -f "$dest/Settings.ini" ]; then
  folder=$(cd "$dest" && pwd)/Recordings
  mkdir -p "$folder"
  folder="Z:${folder//\//\\}"
  stars=$(printf '%*s' 53 '' | tr ' ' '*')
  {
    printf '%s\r\n' "Vendral Settings -- Do not delete or alter" "$stars" \
      "Recording Folder: $folder" "Protocol: 1" "Video Bitrate: 1200" "Audio Bitrate: 64" \
      "Frame Rate: 15" "Audio Source: Tavlo Wave Capture" "Audio Input: Stereo Mix" \
      "Audio Output: Capture" "Max File Size: 0" "Max File Time: 0" "Audio Test Done: 1" \
      "Hide: 0" "Audio Only: 0" "Video Only: 0" "Video Accel: 0" "OnTop: 0" "Audio Message: 0" \
      "Video Message: 0" "Player: 0" "Audio_Trell: 0" "Audio Compression: 0" "AutoWnd: 0" \
      "Install: 0" "$stars"
    printf '%s' "Copyright (C) Tavlo Software. All rights reserved."
  } >"$dest/Settings.ini"
fi
echo "$dest"

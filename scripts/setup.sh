#!/usr/bin/env bash
# Installs what building and testing need on Debian 12; quiet and quick when all is there.
set -euo pipefail
packages=(cmake ninja-build ccache g++ clang libfuzzer-14-dev googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 xvfb xauth x11-utils xdotool
  pulseaudio pulseaudio-utils ffmpeg imagemagick fonts-liberation python3 msitools wixl
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-plugins-bad)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
# Wine's 32-bit DLLs, for the core's tests in the shipped 32-bit form (kept in the build folder).
"$(dirname "$0")/wow64-dlls.sh"

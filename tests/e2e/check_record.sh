#!/usr/bin/env bash
# A recording from the panel end to end (scripts/record.sh): a region whose size is no multiple
# of 8, three seconds at the settings file's 15 fps; the status and info box seen each second,
# the stop's status, and the file as ffprobe reads it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-e2e-record.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

key='HKLM\SOFTWARE\Unreal\Live\URevazaDarture'
for value in Left=96 Top=80 Right=427 Bottom=325 FrameRate=30; do
  "$wine" reg add "$key" /v "${value%=*}" /t REG_DWORD /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done

out=$("$root/scripts/record.sh" 3 "$tmp/program")
echo "$out"
failures=0
expect() { grep -qE "$1" <<<"$out" || { echo "FAIL: expected a line matching: $1" >&2; failures=$((failures + 1)); }; }
expect '^panel: Ready \(96,80,427,325\)$'
# Each second the status names the file and the info box counts size and time.
seconds=$(grep -cE '^Recording: .*\.wmv \| +WM9, 1200, 64, 15 +Media Type: video/audio +File Size: [0-9]+\.[0-9]{2} MB +File Time: 00:00:0[0-9]$' <<<"$out" || true)
if [ "$seconds" -lt 2 ]; then
  echo "FAIL: the status and info box of $seconds second(s) seen, expected 2 or more" >&2
  failures=$((failures + 1))
fi
expect '^stopped=Recording Stopped: [0-9]+\.[0-9]{2} MB$'
expect 'codec_type=video\|width=328\|height=240\|r_frame_rate=15/1\|'
expect 'codec_type=audio\|sample_rate=44100\|channels=2\|'
frames=$(sed -n 's/.*codec_type=video.*nb_read_frames=\([0-9]*\).*/\1/p' <<<"$out")
if ! [ "${frames:-0}" -ge 30 ] || [ "$frames" -gt 90 ]; then
  echo "FAIL: $frames video frames for about 3 s at 15 fps" >&2
  failures=$((failures + 1))
fi
# The stop reports the finished file's size.
size=$(sed -n 's/^size=//p' <<<"$out")
shown=$(sed -n 's/^stopped=Recording Stopped: \([0-9.]*\) MB$/\1/p' <<<"$out")
if [ "$(awk -v s="${size:-0}" 'BEGIN { printf "%.2f", s / 1048576 }')" != "$shown" ]; then
  echo "FAIL: the stop showed $shown MB for a file of $size bytes" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "check_record: recording verified"

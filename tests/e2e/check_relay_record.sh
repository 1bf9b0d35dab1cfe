#!/usr/bin/env bash
# A recording with the Zozedavir Izevi Dazova end to end: a program folder whose settings have
# it on (scripts/install-program.sh, then Audio_Trell: 1), Tavlo started, which starts the relay
# program; Record on the panel hands the recording to vidgrab, which arms the relay; a 1 kHz
# tone plays for the length of the recording; the relay forwards what the sound card plays to
# vidgrab; the recording's audio must hold the tone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVLO_BUILD:-$root/build}
wine=${WINE:-/usr/lib/wine/wine64}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-e2e-relay.XXXXXX")
tavlo=""
cleanup() {
  if [ -n "$tavlo" ]; then kill "$tavlo" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

key='HKLM\SOFTWARE\Unreal\Live\URevazaDarture'
for value in Left=96 Top=80 Right=416 Bottom=320 FrameRate=15; do
  "$wine" reg add "$key" /v "${value%=*}" /t REG_DWORD /d "${value#*=}" /f </dev/null >/dev/null 2>&1
done

folder=$("$root/scripts/install-program.sh" "$tmp/program")
folder=$(cd "$folder" && pwd)
sed -i 's/^Audio_Trell: 0\r$/Audio_Trell: 1\r/' "$folder/Settings.ini"
grep -q $'^Audio_Trell: 1\r$' "$folder/Settings.ini" || { echo "FAIL: Audio_Trell not set" >&2; exit 1; }

# Three seconds of a 1 kHz tone at half of full scale, played in a loop while recording.
python3 - "$tmp/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                           (int(16384 * math.sin(2 * math.pi * 1000 * i / 44100)) for i in range(3 * 44100))))
PY

"$wine" "$folder/Tavlo.exe" </dev/null >"$tmp/tavlo.log" 2>&1 &
tavlo=$!
result=0
out=$("$wine" "$build/win64/tests/e2e/record_from_panel.exe" 4 "$(winpath "$folder")" "$(winpath "$tmp/tone.wav")" \
        </dev/null 2>"$tmp/driver.log" | tr -d '\r') || result=$?
echo "$out"
for _ in $(seq 100); do kill -0 "$tavlo" 2>/dev/null || break; sleep 0.1; done
if [ "$result" -ne 0 ]; then
  # Wine's own chatter is on these streams too, so they are shown only when the drive failed.
  echo "--- panel driver (exit $result):" >&2; grep -v '^[0-9a-f]*:fixme:' "$tmp/driver.log" | tail -n 30 >&2 || true
  echo "--- Tavlo:" >&2; grep -v '^[0-9a-f]*:fixme:' "$tmp/tavlo.log" | tail -n 30 >&2 || true
  echo "FAIL: the recording did not complete" >&2; exit 1
fi
file=$("$wine" winepath -u "$(sed -n 's/^file=//p' <<<"$out")" 2>/dev/null | tr -d '\r')
[ -s "$file" ] || { echo "FAIL: no recording" >&2; exit 1; }

# The share of the audio's energy at 1 kHz (Goertzel over 50 ms blocks at 8000 Hz, mono): the
# tone must be there, and dominate the blocks that carry sound.
ffmpeg -v error -i "$file" -vn -ac 1 -ar 8000 -f s16le "$tmp/audio.raw"
python3 - "$tmp/audio.raw" <<'PY'
import math, struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
n, rate, hz = 400, 8000, 1000
coeff = 2 * math.cos(2 * math.pi * hz / rate)
toned = loud = 0
for start in range(0, len(samples) - n, n):
    block = samples[start : start + n]
    energy = sum(x * x for x in block)
    if energy < n * 300 ** 2:  # quieter than -40 dB: no sound in this block
        continue
    loud += 1
    s1 = s2 = 0.0
    for x in block:
        s1, s2 = x + coeff * s1 - s2, s1
    power = (s1 * s1 + s2 * s2 - coeff * s1 * s2) * 2 / n
    toned += power > 0.5 * energy
seconds = len(samples) / rate
print("relay recording: %.1f s of audio, %d blocks with sound, %d of them the 1 kHz tone" % (seconds, loud, toned))
sys.exit(0 if toned >= 20 and toned >= 0.6 * loud else 1)
PY
echo "check_relay_record: the recording holds the played tone"

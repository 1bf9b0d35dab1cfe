# Sourced by the check scripts: runs a Windows test program under Wine that records files into
# a fresh folder and lists what each file must show in expect.txt, then helps check the files.
#
#   run_recording_tests CHECK OUT_VARIABLE EXE [ARGS...]
#     makes $out (removed on exit), runs EXE with OUT_VARIABLE naming $out as Wine sees it, and
#     fails unless expect.txt was written (CHECK_MAY_RECORD_NOTHING=1: ends with success).
#     A caller that lays out more in $out first defines set_up_out (called before EXE runs) and
#     clean_up_out (called on exit, before $out is removed).
#   next_expected              reads expect.txt's next file (from standard input) into want[],
#                              probes, name and file=$out/$name; a listed file that is missing
#                              or empty fails and is passed over; false at the end
#   parse_fields LINE          fills want[key]=value and probes (every probe=... field)
#   fail TEXT                  counts a failed check
#   rate_near RATE WANTED      true when "num/den" is within 5 % of WANTED
#   frames_within N MIN MAX    true when N is a whole number in MIN..MAX
#   check_kbps NAME FILE FRAMES RATE KBPS   the file's bit rate over FRAMES frames at RATE fps
#                                    is KBPS within 20 % (nothing checked for KBPS 0); adds it to $summary
#   check_rgba_probes NAME WIDTH RAW [TOLERANCE]   the probes (x:y:r:g:b) in an RGBA frame,
#                                    exactly or within TOLERANCE a channel (lossy video)
#   finish_checks CHECK WHAT   the verdict: exit 1 after any failure
failures=0
declare -A want=()
probes=()

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run_recording_tests() {
  local check=$1 variable=$2 exe=$3
  shift 3
  out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-$check.XXXXXX")
  trap 'if declare -F clean_up_out >/dev/null; then clean_up_out; fi; rm -rf "$out"' EXIT
  if declare -F set_up_out >/dev/null; then set_up_out; fi
  env "$variable=Z:${out//\//\\}" "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1 "$@"
  if [ ! -f "$out/expect.txt" ]; then
    if [ "${CHECK_MAY_RECORD_NOTHING:-0}" = 1 ]; then
      echo "$check: no recordings to check"
      exit 0
    fi
    echo "$check: the tests listed no files" >&2
    exit 1
  fi
}

parse_fields() {
  local field
  want=()
  probes=()
  for field in $1; do
    if [ "${field%%=*}" = probe ]; then probes+=("${field#*=}"); else want[${field%%=*}]=${field#*=}; fi
  done
}

next_expected() {
  local line
  while read -r line; do
    [ -n "$line" ] || continue
    parse_fields "$line"
    name=${want[file]}
    file=$out/$name
    [ -s "$file" ] || { fail "$name: missing or empty"; continue; }
    return 0
  done
  return 1
}

rate_near() {
  awk -v r="$1" -v w="$2" 'BEGIN { split(r, f, "/"); if (f[2] == 0) exit 1;
    d = f[1] / f[2] - w; exit !(d < 0.05 * w && d > -0.05 * w) }'
}

check_kbps() {
  local name=$1 file=$2 frames=$3 rate=$4 wanted=${5:-0} kbps
  [ "$wanted" -gt 0 ] 2>/dev/null || return 0
  kbps=$(awk -v b="$(stat -c %s "$file")" -v f="${frames:-0}" -v r="$rate" \
    'BEGIN { if (f <= 0 || r <= 0) exit 1; printf "%d", b * 8 / (f / r) / 1000 }') ||
    { fail "$name: no bit rate without frames"; return 0; }
  awk -v k="$kbps" -v w="$wanted" 'BEGIN { exit !(k >= 0.8 * w && k <= 1.2 * w) }' ||
    fail "$name: $kbps kbit/s, expected $wanted within 20 %"
  summary+=", $kbps kbit/s"
}

frames_within() { [ "${1:-x}" -ge "$2" ] 2>/dev/null && [ "$1" -le "$3" ]; }

check_rgba_probes() {
  local name=$1 width=$2 raw=$3 tolerance=${4:-0} probe x y r g b pr pg pb pa
  for probe in "${probes[@]}"; do
    IFS=: read -r x y r g b <<<"$probe"
    read -r pr pg pb pa < <(od -An -tu1 -j $(( (y * width + x) * 4 )) -N4 "$raw")
    awk -v t="$tolerance" -v a="$pr $pg $pb" -v e="$r $g $b" -v alpha="$pa" 'BEGIN {
      split(a, x); split(e, y)
      for (i = 1; i <= 3; i++) if (x[i] == "" || x[i] - y[i] > t || y[i] - x[i] > t) exit 1
      exit alpha != 255 }' ||
      fail "$name: pixel ($x,$y) is $pr $pg $pb alpha $pa, expected $r $g $b alpha 255${4:+ (within $tolerance)}"
  done
}

finish_checks() {
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: $2"
}

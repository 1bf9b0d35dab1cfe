#!/usr/bin/env bash
# Profile of the stand-ins' encoders, natively (the pure core builds without Wine): builds
# bench_encode with the codec optimised as the Windows trees build it (-O2), encodes two clips
# in each format under callgrind, and prints the instructions each row took (per frame, which
# the machine's load does not change) and the functions that took most of them. With --base
# REV it also builds the codec of revision REV beside it and compares: instructions before and
# after, and whether the coded bytes are identical (they must be where only the speed changed).
# Clips (yuv420p, made with ffmpeg): text, a page of text scrolling 2 rows a frame; moving,
# ffmpeg's moving test pattern. The encoders read yuv420p as bench/encode.sh feeds them,
# except the rows marked rgb, which start from bottom-up 32-bit RGB frames as the capture
# delivers them (the conversion is then part of the count).
# Usage: bench/profile.sh [--base REV] [--top N] [frames] [width] [height]   (defaults 20 1280 720)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVLO_BUILD:-$root/build}/prof
base="" top=12
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    *) break ;;
  esac
done
frames=${1:-20}
width=${2:-1280}
height=${3:-720}
fps=30
command -v valgrind >/dev/null || { echo "profile: needs valgrind (apt-get install valgrind)"; exit 1; }
mkdir -p "$build"

# compile TREE OUT: bench_encode from TREE's codec (TREE holds peers/codec) and this tree's bench.
compile() {
  local tree=$1 out=$2 objs=() f
  mkdir -p "$out"
  for f in "$tree"/peers/codec/*.cpp "$root/bench/encode_bench.cpp"; do
    local o=$out/$(basename "$f" .cpp).o
    ${CXX:-g++} -std=c++17 -O2 -g -DNDEBUG -I"$tree" -c "$f" -o "$o"
    objs+=("$o")
  done
  ${CXX:-g++} -o "$out/bench_encode" "${objs[@]}"
}
echo "Building the encoders (-O2)..."
compile "$root" "$build/head"
# The base revision's build and results are kept (by commit) for the next comparison.
if [ -n "$base" ]; then
  base=$(git -C "$root" rev-parse --short "$base")
  if [ ! -x "$build/base-$base/bench_encode" ]; then
    rm -rf "$build/base-tree"
    mkdir -p "$build/base-tree"
    git -C "$root" archive "$base" peers/codec | tar -x -C "$build/base-tree"
    compile "$build/base-tree" "$build/base-$base"
  fi
fi

size=${width}x${height}
text=$build/text.txt
for _ in $(seq 6); do tr -cd '[:alnum:][:space:].,;:()-' <"$root/README.md"; done >"$text"
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
clip() {  # NAME LAVFI [FILTER]
  local file=$build/$1-$size-$frames.yuv
  [ -s "$file" ] || ffmpeg -nostdin -v error -f lavfi -i "$2" -frames:v "$frames" ${3:+-vf "$3"} \
    -pix_fmt yuv420p -f rawvideo -y "$file"
}
clip text "color=c=white:s=$size:r=$fps" \
  "drawtext=fontfile=$font:textfile=$text:fontsize=18:fontcolor=black:line_spacing=4:x=24:y=24-2*n"
clip moving "testsrc2=s=$size:r=$fps"

# run WHICH FORMAT CLIP KBPS [RGB_BITS]: callgrind's instruction count of the encoding (the
# clip's reading left out); leaves the coded stream and the annotation beside it.
run() {
  local which=$1 format=$2 clip=$3 kbps=$4 bits=${5:-}
  local name=$which-$format-$clip-$kbps${bits:+-rgb$bits}-$size-$frames
  if [ "$which" = head ] || [ ! -s "$build/$name.txt" ]; then
    valgrind --tool=callgrind --callgrind-out-file="$build/$name.cg" --collect-atstart=no \
      --toggle-collect='mpeg::VideoEncoder::Encode*' --toggle-collect='mpeg4::VideoEncoder::Encode*' \
      --toggle-collect='mpeg::VideoEncoder::Repeat*' --toggle-collect='mpeg::RgbToYuv420*' \
      "$build/$which/bench_encode" "$format" "$build/$clip-$size-$frames.yuv" "$width" "$height" \
      "$fps" "$kbps" "$build/$name.out" $bits >/dev/null 2>"$build/$name.log"
    callgrind_annotate --inclusive=no "$build/$name.cg" 2>/dev/null >"$build/$name.txt"
  fi
  sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' "$build/$name.txt" | tr -d ,
}

printf '\n%-8s %-7s %6s %4s | %14s' format clip kbit/s rgb "Minstr/frame"
[ -n "$base" ] && printf ' %14s %7s %s' "base" ratio "bytes"
printf '\n'
rows=("mpeg2 moving 6000" "mpeg2 text 6000" "mpeg1 moving 3000" "mpeg1 text 3000"
  "mpeg4 moving 3000" "mpeg4 text 3000" "mpeg4 moving 3000 32" "mpeg2 moving 6000 24")
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  set -- $row
  name=$1-$2-$3${4:+-rgb$4}-$size-$frames
  now=$(run head "$@")
  printf '%-8s %-7s %6s %4s | %14.2f' "$1" "$2" "$3" "${4:--}" "$(awk -v i="$now" -v f="$frames" 'BEGIN {print i / f / 1e6}')"
  if [ -n "$base" ]; then
    was=$(run "base-$base" "$@")
    same=identical
    cmp -s "$build/head-$name.out" "$build/base-$base-$name.out" || same=DIFFER
    printf ' %14.2f %7.2f %s' "$(awk -v i="$was" -v f="$frames" 'BEGIN {print i / f / 1e6}')" \
      "$(awk -v a="$now" -v b="$was" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')" "$same"
  fi
  printf '\n'
done

echo
echo "Where the instructions go (self cost, top $top functions), per row:"
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  set -- $row
  name=head-$1-$2-$3${4:+-rgb$4}-$size-$frames
  echo "  $1 $2 $3${4:+ rgb$4}:"
  # awk stops on its own: head closing the pipe would end the script under pipefail.
  awk -v top="$top" '/^-+$/ {dash++; next} dash >= 3 && NF >= 2 && $1 ~ /^[0-9,]+$/ && ++n <= top' \
    "$build/$name.txt" | sed 's/^/    /'
done

#!/usr/bin/env bash
# The version resources of every program and DLL an installer carries, read back from the
# files as installed (extracted from the MSI) with tests/e2e/pe_version.py.
#   check_versions.sh MSI
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
msi=$(realpath "${1:?msi}")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-versions.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && msiextract -C "$tmp" "$msi" >/dev/null) || { echo "FAIL: msiextract cannot read $msi"; exit 1; }

header=$root/recorder/resources/version.h
version_text=$(sed -n 's/^#define TAVLO_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
file_version=$(sed -n 's/^#define TAVLO_FILE_VERSION_DOTTED "\(.*\)"$/\1/p' "$header")

failures=0 checked=0
fail() { echo "FAIL: $name: $*"; failures=$((failures + 1)); }
expect() {  # KEY VALUE: the resource holds KEY with exactly VALUE
  local got
  got=$(sed -n "s/^$1=//p" <<<"$values" | head -n1)
  [ "$got" = "$2" ] || fail "$1 is \"$got\", expected \"$2\""
}
mapfile -d '' files < <(find "$tmp" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
# One reader for all files ("FILE: KEY=VALUE" lines, complaints on the error stream).
all=$(python3 "$root/tests/e2e/pe_version.py" "${files[@]}" /dev/null 2>"$tmp/errors.txt")
for file in "${files[@]}"; do
  name=$(basename "$file")
  lower=${name,,}
  checked=$((checked + 1))
  values=$(grep -F "$file: " <<<"$all" | sed "s|^$file: ||")
  if [ -z "$values" ]; then
    fail "$(grep -F "$file:" "$tmp/errors.txt")"
    continue
  fi
  for key in ProductName FileVersion InternalName OriginalFilename; do
    grep -q "^$key=." <<<"$values" || fail "no $key"
  done
  case $lower in
    *.exe) expect FileType APP ;;
    *.dll) expect FileType DLL ;;
  esac
  case $lower in
    tavlo.exe)
      expect ProductName Tavlo
      expect InternalName Tavlo
      expect OriginalFilename Tavlo.exe
      expect FixedFileVersion "$file_version"
      # The version text the update check compares with the server's reply.
      expect ProductVersion "$version_text" ;;
    auxrelay.exe)
      expect InternalName TestAudTrell
      expect FixedFileVersion 1.0.0.1 ;;
    *)  # a stand-in, named after its file
      expect ProductName "Tavlo test stand-ins"
      expect FixedFileVersion "$file_version"
      [ "$(sed -n 's/^OriginalFilename=//p' <<<"$values" | tr '[:upper:]' '[:lower:]')" = "$lower" ] ||
        fail "OriginalFilename does not name the file" ;;
  esac
done
[ "$checked" -gt 0 ] || { echo "FAIL: no program or DLL checked in $msi"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "check_versions: $checked files carry their version resources"

#!/usr/bin/env bash
# Mounts the end-to-end test's drives (as root, as CI runs; skipped without root): a 3 MB
# writable tmpfs and a read-only one, named to the test as Wine sees them.
set -euo pipefail
exe=$1
shift
if [ "$(id -u)" != 0 ]; then
  echo "check_full_drive_e2e: needs root to mount the small drives; skipped"
  exit 77
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-full-drive-e2e.XXXXXX")
mkdir "$out/small" "$out/readonly"
cleanup() {
  umount "$out/small" 2>/dev/null || umount -l "$out/small" 2>/dev/null || true
  umount "$out/readonly" 2>/dev/null || umount -l "$out/readonly" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
mount -t tmpfs -o size=3m tmpfs "$out/small"
mount -t tmpfs -o ro,size=1m tmpfs "$out/readonly"
win() { local p="Z:$1"; echo "${p//\//\\}"; }
TAVLO_SMALL_DRIVE=$(win "$out/small") TAVLO_READONLY_DRIVE=$(win "$out/readonly") \
  "${WINE:-/usr/lib/wine/wine64}" "$exe" --gtest_brief=1 "$@"

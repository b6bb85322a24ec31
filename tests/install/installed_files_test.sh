#!/usr/bin/env bash
# What `cmake --install` of a build lays out for the desktop, installed into
# a prefix of the test's own: every file in its place, the desktop entry and
# the AppStream metainfo valid, and each icon PNG the size it claims.
#   tests/install/installed_files_test.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  exit 1
}
rm -f "$prefix.log"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

desktop=$prefix/share/applications/app.quarn.launcher.desktop
metainfo=$prefix/share/metainfo/app.quarn.launcher.metainfo.xml
icons=$prefix/share/icons/hicolor
for file in bin/quarn bin/quarn-invoke share/applications/app.quarn.launcher.desktop \
  share/metainfo/app.quarn.launcher.metainfo.xml share/icons/hicolor/scalable/apps/app.quarn.launcher.svg; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done
[[ -x $prefix/bin/quarn ]] || fail "bin/quarn is not a program"

# desktop-file-validate passes a file with warnings: those fail here too.
if ! report=$(desktop-file-validate "$desktop" 2>&1) || grep -qvE ': hint: |^$' <<<"$report"; then
  fail "desktop-file-validate: $report"
fi
if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  fail "appstreamcli validate: $report"
fi

entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Name) == Quarn ]] || fail "Name is '$(entry Name)'"
[[ $(entry Exec) == "quarn %U" ]] || fail "Exec is '$(entry Exec)'"
[[ -x $prefix/bin/$(entry Exec | cut -d' ' -f1) ]] || fail "Exec names no installed program"
[[ $(entry StartupWMClass) == app.quarn.launcher ]] ||
  fail "StartupWMClass is '$(entry StartupWMClass)', not the window's class app.quarn.launcher"
[[ $(entry Icon) == app.quarn.launcher ]] || fail "Icon is '$(entry Icon)'"
[[ $(entry Categories) == *Game\;* ]] || fail "Categories is '$(entry Categories)'"

# The width and height in a PNG's header (the IHDR chunk after the 8-byte
# signature), as "W H".
png_size() {
  [[ $(od -An -tx1 -N8 "$1" | tr -d ' \n') == 89504e470d0a1a0a ]] || {
    echo "not a PNG"
    return
  }
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
check_png() {
  local file=$1 want="$2 $2" got
  if [[ ! -f $file ]]; then
    fail "${file#"$prefix"/} is missing"
    return
  fi
  got=$(png_size "$file")
  [[ $got == "$want" ]] || fail "${file#"$prefix"/} is $got, not $want"
}
check_png "$build/icons/32x32.png" 32
check_png "$build/icons/128x128.png" 128
check_png "$build/icons/128x128@2x.png" 256
for size in 32 128 256; do
  check_png "$icons/${size}x$size/apps/app.quarn.launcher.png" "$size"
done
grep -q '<svg' "$icons/scalable/apps/app.quarn.launcher.svg" || fail "the scalable icon is no SVG"

((failures == 0)) || exit 1
echo "installed under a prefix: programs, desktop entry, metainfo and icons are valid"

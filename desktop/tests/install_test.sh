#!/usr/bin/env bash
# install_test.sh BUILD_DIR: installs the build into a temporary DESTDIR, as
# `make install` and the Debian package do, and checks the result the way a
# desktop meets it: the expected files; the launchers, AppStream data and
# file types accepted by their validators; with XDG_DATA_DIRS pointed at the
# install, xdg-mime names our type for a file of each format (made by the
# installed mkdemo and mshex) and our launchers as their default programs;
# the manual pages found by man; every installed program running.
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
usr=$root/usr
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Nothing of the machine's desktop or of the user's own files takes part.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CURRENT_DESKTOP=X-Generic XDG_DATA_DIRS=$usr/share:/usr/share
unset DISPLAY WAYLAND_DISPLAY DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

DESTDIR=$root cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

# ---- the tree
programs=(arcex arcpack rastex sonex mshex zipex zenconv mkdemo ZentharRipper Gyrolume)
apps=(org.tessary.ZentharRipper org.tessary.Gyrolume)
types=(application-x-zenthar-pak image-x-zenthar-btm application-x-zenthar-plt model-x-zenthar-msh
  model-x-zenthar-amh audio-x-zenthar-sfx application-x-zenthar-resource)
grep -q 'model/x-directx' "$usr/share/mime/packages/zenthar.xml" && types+=(model-x-directx)
expected=()
for p in "${programs[@]}"; do expected+=("bin/$p" "share/man/man1/$p.1"); done
for a in "${apps[@]}"; do
  expected+=("share/applications/$a.desktop" "share/metainfo/$a.metainfo.xml" "share/icons/hicolor/scalable/apps/$a.svg")
  for s in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${s}x$s/apps/$a.png"); done
done
for t in "${types[@]}"; do
  expected+=("share/icons/hicolor/scalable/mimetypes/$t.svg")
  for s in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${s}x$s/mimetypes/$t.png"); done
done
expected+=(share/mime/packages/zenthar.xml)
for f in "${expected[@]}"; do [ -f "$usr/$f" ] || fail "$f was not installed"; done
for p in "${programs[@]}"; do [ -x "$usr/bin/$p" ] || fail "bin/$p is not executable"; done
# Everything lies under the prefix, in the places named above.
unexpected=$(cd "$usr" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "installed and not expected: $unexpected"
[ "$(ls "$root")" = usr ] || fail "files outside the prefix: $(ls "$root")"
for s in 16 48 256; do
  size=$(file -b "$usr/share/icons/hicolor/${s}x$s/apps/org.tessary.ZentharRipper.png")
  [[ $size == *"$s x $s"* ]] || fail "the ${s}x$s icon is $size"
done

# ---- the validators
for a in "${apps[@]}"; do
  out=$(desktop-file-validate "$usr/share/applications/$a.desktop" 2>&1) || fail "desktop-file-validate $a: $out"
  grep -E -q ': (error|warning):' <<< "$out" && fail "desktop-file-validate $a: $out"
  out=$(appstreamcli validate --no-net "$usr/share/metainfo/$a.metainfo.xml" 2>&1) || fail "appstreamcli validate $a: $out"
done
out=$(update-mime-database -V "$usr/share/mime" 2>&1) || fail "update-mime-database: $out"
grep -i -E 'warning|error|unknown' <<< "$out" && fail "update-mime-database complained"
update-desktop-database "$usr/share/applications" || fail "update-desktop-database"

# ---- the file types, on files the installed programs make
demo=$work/demo
"$usr/bin/mkdemo" "$demo" || fail "the installed mkdemo did not write the demo"
cp "$demo/zn/world.pak" "$demo/world.dat"       # known by its header, whatever its name
cp "$demo/zn/terrain.plt" "$demo/colours.bin"
printf 'not a game file' > "$demo/fake.btm"       # known by its name when it has no header
cp "$demo/zn/tune.sfx" "$demo/tune.dat"
printf '2Tv\x98 starts this text as it starts a sound effect\n' > "$demo/notes.txt"
printf 'read me first\n' > "$demo/about.x"          # a text, not a model, whatever its name
(cd "$demo/zn" && "$usr/bin/mshex" knot.msh) || fail "the installed mshex did not write knot.msh.x"
declare -A want=(
  [zn/world.pak]=application/x-zenthar-pak [world.dat]=application/x-zenthar-pak
  [zn/valley.btm]=image/x-zenthar-btm [fake.btm]=image/x-zenthar-btm
  [zn/terrain.plt]=application/x-zenthar-plt [colours.bin]=application/x-zenthar-plt
  [zn/knot.msh]=model/x-zenthar-msh [zn/knot.amh]=model/x-zenthar-amh
  [zn/tune.sfx]=audio/x-zenthar-sfx [tune.dat]=audio/x-zenthar-sfx [notes.txt]=text/plain
  [zn/mystery.res]=application/x-zenthar-resource
)
if [[ " ${types[*]} " == *" model-x-directx "* ]]; then
  cp "$demo/zn/knot.msh.x" "$demo/knot.model"
  want[zn/knot.msh.x]=model/x-directx want[knot.model]=model/x-directx want[about.x]=text/plain
fi
for f in "${!want[@]}"; do
  got=$(xdg-mime query filetype "$demo/$f" 2>&1)
  [ "$got" = "${want[$f]}" ] || fail "xdg-mime names $f \"$got\", not ${want[$f]}"
done
declare -A launcher=(
  [application/x-zenthar-pak]=org.tessary.ZentharRipper.desktop [image/x-zenthar-btm]=org.tessary.ZentharRipper.desktop
  [audio/x-zenthar-sfx]=org.tessary.ZentharRipper.desktop [model/x-zenthar-msh]=org.tessary.Gyrolume.desktop
  [model/x-zenthar-amh]=org.tessary.Gyrolume.desktop
)
for t in "${!launcher[@]}"; do
  got=$(xdg-mime query default "$t" 2>&1)
  [ "$got" = "${launcher[$t]}" ] || fail "the default program for $t is \"$got\", not ${launcher[$t]}"
done

# ---- the manual pages, as `man NAME` finds them
for p in "${programs[@]}"; do
  page=$(MANPATH=$usr/share/man man -w "$p" 2>&1)
  [ "$page" = "$usr/share/man/man1/$p.1" ] || fail "man $p finds \"$page\""
done

# ---- every installed program runs from the install
for p in arcpack mshex zipex zenconv mkdemo ZentharRipper Gyrolume; do
  got=$("$usr/bin/$p" --version 2>&1)
  [[ $got =~ ^$p\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$p --version printed \"$got\""
done
# arcex, rastex and sonex take a single argument as a file name: run bare,
# they print their usage text.
for p in arcex rastex sonex; do
  got=$("$usr/bin/$p" 2>&1 | head -1)
  [[ ${got^^} == "${p^^} "* ]] || fail "$p printed \"$got\""
done
listing=$(cd "$demo/zn" && "$usr/bin/arcex" -l world.pak)
grep -q valley.btm <<< "$listing" || fail "the installed arcex does not list world.pak: $listing"

[ "$failures" -eq 0 ] && echo "the install is complete and valid"
exit $((failures > 0))

#!/usr/bin/env bash
# The Debian package, end to end: builds the program in a release configuration of its own
# (only the `wevo` target), makes the package with CPack, checks its files and control
# fields and desktop files, and fails on any error or warning of lintian. As root it also
# installs the package in a throwaway copy of the system (install_isolated.sh), starts the
# installed /usr/bin/wevo on a private X server, closes it through the window manager (status
# 0) and removes the package again.
#   deb_test.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Exits 77 (a skipped test; a failure under WEVO_REQUIRE_TOOLS) when a tool is missing, and
# after the checks of the package when it cannot install it: not root, or no X tools.
set -uo pipefail

src=$1
build=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
id=org.wevo.Wevo
source "$here/../support/require.sh"

fail() { echo "FAIL: $*"; exit 1; }
require dpkg-deb dpkg-shlibdeps cpack desktop-file-validate appstreamcli lintian

start=$(date +%s)
# No `all` behind `install`: the package holds only what was built, the program.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEVO_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >"$build.configure.log" 2>&1 ||
  fail "configure: $(tail -20 "$build.configure.log")"
cmake --build "$build" --target wevo >"$build.build.log" 2>&1 ||
  fail "build: $(tail -30 "$build.build.log")"
rm -f "$build"/wevo_*.deb
(cd "$build" && cpack -G DEB) >"$build.cpack.log" 2>&1 || fail "cpack: $(tail -30 "$build.cpack.log")"
deb=$(ls "$build"/wevo_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no package in $build"
echo "built $(basename "$deb") in $(( $(date +%s) - start )) s"

# ---- Contents ----
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c"
contents=$(awk '{print $6}' <<<"$listing")
want=(./usr/bin/wevo ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml
      ./usr/share/man/man1/wevo.1.gz ./usr/share/doc/wevo/copyright ./usr/share/doc/wevo/changelog.gz)
for size in 16 32 48 64 128 256; do
  want+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${want[@]}"; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
# Nothing but the program and its desktop files.
extra=$(grep -v '/$' <<<"$contents" | grep -vxF -f <(printf '%s\n' "${want[@]}"))
[ -z "$extra" ] || fail "unexpected files in the package: $extra"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/wevo$' <<<"$listing" ||
  fail "/usr/bin/wevo is not an executable owned by root: $(grep bin/wevo <<<"$listing")"

# ---- Control fields ----
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wevo ] || fail "Package: $(field Package)"
[ -n "$(field Version)" ] || fail "no Version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# Not "games": the program is in /usr/bin, with its manual page in section 1.
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
grep -Eq '^.+ <[^ >]+@[^ >]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')  # the packages' names
for lib in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6; do
  grep -qxF -- "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
# The menu's font is built in: no font package, no Fontconfig.
for pkg in fonts-dejavu-core libfontconfig1; do
  ! grep -qxF -- "$pkg" <<<"$names" || fail "Depends has $pkg: $depends"
done
echo "Depends: $depends"

# ---- The desktop files as the desktop reads them ----
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "appstreamcli validate"
# The licence, as the software centre and Debian's tools read it.
grep -q '<project_license>MIT</project_license>' "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream file names no MIT licence"
copyright="$work/root/usr/share/doc/wevo/copyright"
head -n1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "copyright: not Debian's format"
grep -qx 'License: Expat' "$copyright" || fail "copyright: no MIT (Expat) licence"
grep -qx 'License: bitstream-vera' "$copyright" &&
  grep -qF 'Copyright (c) 2003 by Bitstream, Inc.' "$copyright" ||
  fail "copyright: no notice for the built-in DejaVu Sans"
zcat "$work/root/usr/share/man/man1/wevo.1.gz" | grep -q '^\.TH WEVO 1 ' || fail "wevo.1.gz is no manual page"
for size in 16 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  # PNG's IHDR: width and height, big-endian, at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# ---- Debian's own checker: no error and no warning ----
lint=$(lintian --fail-on error,warning "$deb" 2>&1)
status=$?
echo "lintian: ${lint:-nothing to say}"
[ "$status" = 0 ] || fail "lintian found errors or warnings (status $status)"

# ---- Installed, started and closed (as root only) ----
# What cannot be done here is a skip (77), not a pass, and under WEVO_REQUIRE_TOOLS a failure.
[ "$(id -u)" -eq 0 ] || skip "not root: the package is not installed"
require unshare mount Xvfb openbox xdotool xprop
"$here/install_isolated.sh" "$deb" "$work/isolated"
exit $?

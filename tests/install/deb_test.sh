#!/usr/bin/env bash
# The Debian package, end to end: builds the program in a release configuration of its own
# (only the `wevo` target), makes the package with CPack, checks its files and control
# fields, and fails on any error or warning of lintian. As root, with Xvfb and openbox at hand, it also installs the package, starts the
# installed /usr/bin/wevo on a private X server, closes it through the window manager (status
# 0) and removes the package again.
#   deb_test.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Exits 77 (a skipped test) when dpkg-deb or dpkg-shlibdeps is missing.
set -uo pipefail

src=$1
build=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
id=org.wevo.Wevo

fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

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
for lib in libc6 libstdc++6 libsdl2-2.0-0 libfreetype6 libfontconfig1 fonts-dejavu-core; do
  grep -qxF -- "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
echo "Depends: $depends"

# ---- The desktop files as the desktop reads them ----
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$work/root/usr/share/applications/$id.desktop" ||
    fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli validate"
fi
# The licence, as the software centre and Debian's tools read it.
grep -q '<project_license>MIT</project_license>' "$work/root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream file names no MIT licence"
copyright="$work/root/usr/share/doc/wevo/copyright"
head -n1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "copyright: not Debian's format"
grep -qx 'License: Expat' "$copyright" || fail "copyright: no MIT (Expat) licence"
zcat "$work/root/usr/share/man/man1/wevo.1.gz" | grep -q '^\.TH WEVO 1 ' || fail "wevo.1.gz is no manual page"
for size in 16 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  # PNG's IHDR: width and height, big-endian, at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# ---- Debian's own checker: no error and no warning ----
command -v lintian >/dev/null 2>&1 || { echo "SKIP: lintian is not installed"; exit 77; }
lint=$(lintian --fail-on error,warning "$deb" 2>&1)
status=$?
echo "lintian: ${lint:-nothing to say}"
[ "$status" = 0 ] || fail "lintian found errors or warnings (status $status)"

# ---- Installed, started and closed (as root only) ----
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package is not installed"
  exit 0
fi
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: the package is not installed"; exit 0; }
done
if dpkg-query -W -f='${Status}' wevo 2>/dev/null | grep -q "install ok installed"; then
  echo "a wevo package is installed already: left alone, this one is not installed"
  exit 0
fi
removed=0
remove() {
  [ "$removed" = 1 ] && return
  removed=1
  dpkg --purge wevo >"$work/purge.log" 2>&1 || { echo "dpkg --purge: $(cat "$work/purge.log")"; return 1; }
}
trap 'remove; rm -rf "$work"' EXIT
if ! dpkg -i "$deb" >"$work/install.log" 2>&1; then
  # Missing dependencies: let apt bring them, then the package is configured.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -f \
    >>"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
fi
[ -x /usr/bin/wevo ] || fail "/usr/bin/wevo is not there after installing"

# Up to three tries, as the end-to-end tests: now and then the program ends with an X error
# (BadWindow in X_SendEvent, from the SDL layer) as the window manager closes it.
status=1
for try in 1 2 3; do
  "$here/../e2e/xvfb-run.sh" "$here/run_installed.sh" /usr/bin/wevo && { status=0; break; }
  echo "try $try failed"
done
[ "$status" = 0 ] || fail "the installed program, under Xvfb with openbox, three times"

remove || fail "removing the package"
[ ! -e /usr/bin/wevo ] || fail "/usr/bin/wevo is left after removing the package"
! dpkg-query -W -f='${Status}' wevo 2>/dev/null | grep -q "install ok installed" ||
  fail "the package is still installed"
echo "installed, started, closed with status 0 and removed"
exit 0

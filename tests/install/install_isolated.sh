#!/usr/bin/env bash
# Installs a wevo package in a throwaway copy of the system, starts the installed /usr/bin/wevo
# under Xvfb with openbox, closes it through the window manager (status 0) and removes the
# package again. /usr, /etc and /var become overlays on the real ones, their changes kept in
# WORK: dpkg installs, configures and removes the package as on any system, while the real
# system stays as it was, whatever is installed there (a wevo package too) and whatever other
# runs do at the same time. The overlays live in a mount namespace of the script's own, and go
# with it. As root.
#   install_isolated.sh DEB WORK
set -uo pipefail
deb=$1
work=$2
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../support/require.sh"
fail() { echo "FAIL: $*"; exit 1; }

# Runs itself again in a new mount namespace, private: nothing mounted there reaches the system.
namespace=$(readlink /proc/self/ns/mnt)
if [ -z "${WEVO_OUTER_NAMESPACE:-}" ] || [ "$namespace" = "$WEVO_OUTER_NAMESPACE" ]; then
  unshare --mount true 2>/dev/null || skip "no mount namespace can be made here"
  WEVO_OUTER_NAMESPACE=$namespace exec unshare --mount --propagation private "$0" "$@"
fi
for dir in usr etc var; do
  mkdir -p "$work/$dir.upper" "$work/$dir.work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$work/$dir.upper,workdir=$work/$dir.work" "/$dir" ||
    skip "no overlay on /$dir here"
done

version=$(dpkg-deb -f "$deb" Version)
if ! dpkg -i "$deb" >"$work/install.log" 2>&1; then
  # Missing dependencies: let apt bring them, then the package is configured.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -f \
    >>"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
fi
installed=$(dpkg-query -W -f='${Status} ${Version}' wevo 2>/dev/null)
[ "$installed" = "install ok installed $version" ] ||
  fail "after dpkg -i the wevo package is '$installed', not version $version installed"
[ -x /usr/bin/wevo ] || fail "/usr/bin/wevo is not there after installing"

"$here/../e2e/xvfb-run.sh" "$here/run_installed.sh" /usr/bin/wevo ||
  fail "the installed program, under Xvfb with openbox"

dpkg --purge wevo >"$work/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.log")"
[ ! -e /usr/bin/wevo ] || fail "/usr/bin/wevo is left after removing the package"
! dpkg-query -W -f='${Status}' wevo 2>/dev/null | grep -q "install ok installed" ||
  fail "the package is still installed"
echo "installed, started, closed with status 0 and removed"

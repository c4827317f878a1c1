# Sourced by the test scripts: what a test does when something it needs is not there.
#
# skip REASON: exits 77, which CTest counts as a skipped test. Where WEVO_REQUIRE_TOOLS is set
# (and not 0), as the test command sets it, a check that does not run is a failure: it exits 1.
skip() {
  if [ "${WEVO_REQUIRE_TOOLS:-0}" != 0 ]; then
    echo "FAIL: $*; under WEVO_REQUIRE_TOOLS a check that cannot run fails"
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}

# require TOOL...: skips (as above) unless every TOOL is on the path.
require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 ||
      skip "$tool is not installed (scripts/deps test installs it)"
  done
}

#!/usr/bin/env bash
# Set-up, build, play and test in one place.
#   ./tg.sh play    install what the game needs, build only the game, and play
#                   the demo campaign
#   ./tg.sh test    install what is missing, build everything, and run every test
#                   (a normal build, one under AddressSanitizer and
#                   UndefinedBehaviorSanitizer, and the fuzz targets; the
#                   tests of one build run while the other builds)
#   ./tg.sh quick   build and run the tests once, without the sanitizer pass
#   ./tg.sh build   install what is missing and build everything
set -euo pipefail
cd "$(dirname "$0")"

# Debian 12 packages: what the game needs to build and run, and what only
# the tests need besides (the .x and DXT oracles, GoogleTest, the X server
# and the tools the end-to-end runs drive it with, clang for the fuzz build).
GAME_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libfontconfig-dev
  libfluidsynth-dev timgm6mb-soundfont fonts-ipafont-gothic fonts-urw-base35
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libstb-dev libpng-dev libjpeg62-turbo-dev
)
TEST_PACKAGES=(
  libassimp-dev libgtest-dev libsquish-dev
  xvfb xauth xfonts-base xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
)

install_packages() {  # install_packages PACKAGE...: those not installed yet
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 4; }

build() {  # build DIR [cmake args...]: everything, the tests too
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTG_BUILD_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$(jobs)"
}
build_game() {  # build_game DIR: the executable and its GameData/ only
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTG_BUILD_TESTS=OFF >/dev/null
  cmake --build "$1" -j"$(jobs)" --target tessarin-grux game_data
}
# niced CMD...: CMD (a function of this script) at a lower priority.
niced() { renice -n 5 "$BASHPID" >/dev/null; "$@"; }
# logged LOG CMD...: CMD with its output in LOG and its exit code in LOG.rc.
logged() {
  local log=$1 rc=0
  shift
  ("$@") >"$log" 2>&1 || rc=$?
  echo "$rc" >"$log.rc"
  return "$rc"
}

run_tests() {  # run_tests DIR
  # Every test once. The end-to-end runs, which drive a real window with
  # timed key presses, try again themselves (tests/e2e/tries.bash) and keep
  # each failed try in DIR/e2e-retried/; any other test fails the run at its
  # first failure.
  # Every test has its own time limit (tests/CMakeLists.txt); ctest's is
  # only the net for one that has none, above the longest (the campaign's).
  rm -rf "$1/e2e-retried"
  (cd "$1" && ctest --output-on-failure -j"$(jobs)" --timeout 4000)
}

# retried DIR WHAT: the tests of DIR's last run that needed more than one
# try, each with the reason every failed try gave.
retried() {
  local f
  for f in "$1"/e2e-retried/*.txt; do
    [ -f "$f" ] || continue
    echo "--- $2: $(tail -n 1 "$f")"
    head -n -1 "$f"
  done
}
retried_summary() {  # retried_summary DIR WHAT...: pairs of a folder and its name
  local list=""
  while [ $# -gt 0 ]; do list+=$(retried "$1" "$2")$'\n'; shift 2; done
  if [ -n "${list//$'\n'/}" ]; then
    echo "Tests that needed more than one try:"
    printf '%s' "$list" | sed '/^$/d'
  else
    echo "Tests that needed more than one try: none."
  fi
}

# The fuzz targets (clang, libFuzzer): the unit tests built through the same
# literal rewriter first, then every target over its corpus and regression
# inputs and SECONDS of mutation each. Needs the normal build's GameData/.
fuzz() {  # fuzz SECONDS
  CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTG_GAMEDATA_PARENT="$PWD/build" >/dev/null
  cmake --build build-fuzz -j"$(jobs)"
  if ! (cd build && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        ../build-fuzz/route_unit_tests --gtest_brief=1 >../build-fuzz/route_unit_tests.log 2>&1); then
    tail -n 60 build-fuzz/route_unit_tests.log
    echo "The unit tests fail when built with clang through the literal rewriter." >&2
    return 1
  fi
  echo "The unit tests pass when built with clang through the literal rewriter."
  fuzz/run.sh build-fuzz "$1"
}

case "${1:-}" in
  play)
    began=$SECONDS
    install_packages "${GAME_PACKAGES[@]}"
    build_game build
    echo "The game is ready: set up and built in $((SECONDS - began)) s."
    # The game traces every data token it reads on standard output (CP932
    # text); keep that in a file and leave the terminal to its messages.
    cd build && echo "The data trace goes to build/trace.log." && exec ./tessarin-grux >trace.log
    ;;
  test)
    began=$SECONDS
    install_packages "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build
    # After the normal build, side by side, each part with its output in a
    # file shown at the end: the normal build's tests; the sanitizer build,
    # at a lower priority than the tests that play on the real clock; then,
    # once it is built, its tests and, again at a lower priority, the fuzz
    # step (built against build/).
    mkdir -p build-sanitize build-fuzz
    rm -f build/test-run.log.rc build-sanitize/*.log.rc build-fuzz/test-run.log.rc
    echo "Testing the normal build while the sanitizer build is built; then testing it and fuzzing."
    logged build/test-run.log run_tests build &
    {
      if logged build-sanitize/build.log niced build build-sanitize -DTG_SANITIZE=ON; then
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
          logged build-sanitize/test-run.log run_tests build-sanitize &
      fi
      logged build-fuzz/test-run.log niced fuzz 20 || true
      wait
    } &
    wait
    failed=()
    part() {  # part LOG WHAT [tail]: show a part's output; a part with no exit code did not run
      local rc
      rc=$(cat "$1.rc" 2>/dev/null || echo "not run")
      echo "=== $2 ($1): exit code $rc"
      if [ "${3:-}" = tail ] && [ "$rc" = 0 ]; then tail -n 3 "$1"; else cat "$1" 2>/dev/null; fi
      [ "$rc" = 0 ] || failed+=("$2")
    }
    part build/test-run.log "the normal build's tests"
    part build-sanitize/build.log "the sanitizer build" tail
    part build-sanitize/test-run.log "the sanitizer build's tests"
    part build-fuzz/test-run.log "the fuzz step"
    echo "==="
    retried_summary build "normal build" build-sanitize "sanitizer build"
    if [ ${#failed[@]} -gt 0 ]; then
      printf 'FAILED: %s\n' "${failed[@]}"
      exit 1
    fi
    echo "Everything passed in $((SECONDS - began)) s."
    ;;
  quick)
    build build
    rc=0
    run_tests build || rc=$?
    retried_summary build "normal build"
    exit "$rc"
    ;;
  build)
    install_packages "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build
    ;;
  *)
    sed -n '2,10p' "$0"
    exit 2
    ;;
esac

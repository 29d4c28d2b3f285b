#!/usr/bin/env bash
# Set-up, build, play and test in one place.
#   ./tg.sh play    install what is missing, build, and play the demo campaign
#   ./tg.sh test    install what is missing, build, and run every test
#                   (a normal build, then one under AddressSanitizer and
#                   UndefinedBehaviorSanitizer, then the fuzz targets)
#   ./tg.sh quick   build and run the tests once, without the sanitizer pass
#   ./tg.sh build   build only
set -euo pipefail
cd "$(dirname "$0")"

# Debian 12 packages the game and its tests need.
PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libassimp-dev libfreetype-dev libfontconfig-dev
  libfluidsynth-dev timgm6mb-soundfont fonts-ipafont-gothic fonts-urw-base35
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libglm-dev libstb-dev libsquish-dev libpng-dev libjpeg62-turbo-dev
  xvfb xauth xfonts-base xdotool x11-apps x11-utils imagemagick
  clang libclang-rt-14-dev
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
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

build() {  # build DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$(jobs)"
}

run_tests() {  # run_tests DIR
  # The end-to-end runs drive a real window with timed key presses; on a
  # loaded machine one can miss a press, so a failed test is run again (up to
  # three tries in all) before it counts as failed.
  (cd "$1" && ctest --output-on-failure -j"$(jobs)" --timeout 300 --repeat until-pass:3)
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
    install_packages
    build build
    # The game traces every data token it reads on standard output (CP932
    # text); keep that in a file and leave the terminal to its messages.
    cd build && echo "The data trace goes to build/trace.log." && exec ./tessarin-grux >trace.log
    ;;
  test)
    install_packages
    build build
    run_tests build
    build build-sanitize -DTG_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-sanitize
    fuzz 20
    ;;
  quick)
    build build
    run_tests build
    ;;
  build)
    install_packages
    build build
    ;;
  *)
    sed -n '2,9p' "$0"
    exit 2
    ;;
esac

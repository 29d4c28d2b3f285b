#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) over its seed corpus and its
# regression inputs, then mutates for SECONDS each.
#   fuzz/run.sh BUILD [SECONDS] [target...]
# New inputs found go to a scratch folder; a crash leaves its input in
# BUILD/fuzz-artifacts/ and fails the run, after every other target has run:
# the end lists every target that failed with its input. Keep such an input as a
# regression input under fuzz/regressions/<target>/ once it is mended.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-20}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz_*; do [ -x "$exe" ] && targets+=("${exe##*/fuzz_}"); done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/fuzz-artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# Memory, so that an allocation a file's header asks for without bound fails
# the run. Measured over 90 s each (four targets at a time): the image
# target peaks at about 750 MB (a 4096 x 4096 picture decoded, plus the
# sanitizer's quarantine of freed memory), every other one at 500 MB or less.
# The largest single allocation a target makes on purpose is a picture's
# 64 MB of texels; twice that is the most one allocation may ask for.
rss_mb=1024
malloc_mb=128
failed=()
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  dirs=("$here/corpus/$t")
  [ -d "$here/regressions/$t" ] && dirs+=("$here/regressions/$t")
  mkdir -p "$scratch/$t"
  log="$build/fuzz-artifacts/$t.log"
  touch "$scratch/$t.start"
  # The first folder takes what the run finds; the kept inputs stay as they are.
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" \
       -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
       "$scratch/$t" "${dirs[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $t failed; its input is in $build/fuzz-artifacts/" >&2
    # Every target runs even when one fails; the failures are listed at the end.
    inputs=$(find "$build/fuzz-artifacts" -name "$t-*" -newer "$scratch/$t.start" | tr '\n' ' ' | sed 's/ $//')
    reason=$(grep -m1 -E '^==[0-9]+== ?ERROR|^SUMMARY|runtime error' "$log" || true)
    failed+=("$t: ${reason:-see $log}; input: ${inputs:-none written} (log $log)")
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, no fault"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed:"
  for f in "${failed[@]}"; do echo "--- $f"; done
  exit 1
fi
echo "Fuzz targets that failed: none."

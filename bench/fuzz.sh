#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 60), starting from
# its seed corpus in tests/fuzz/corpus/. New inputs go to a scratch folder,
# so the committed corpus stays as it is; crashes are kept in build/fuzz-crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/build.sh >/dev/null
[ -x build/fuzz/fuzz_ini ] || { echo "bench/fuzz.sh needs clang++ (scripts/install-deps.sh installs it)" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/websaver-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz-crashes
for target in ini trailer resolve; do
  mkdir -p "$scratch/$target"
  # A copy, so that a rebuild meanwhile does not replace the running program.
  cp "build/fuzz/fuzz_$target" "$scratch/"
  log=$scratch/$target.log
  status=0
  "$scratch/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz-crashes/$target-" "$scratch/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  echo "$target: ${runs:-stopped early} ($cov, exit $status, $(ls "$scratch/$target" | wc -l) new inputs)"
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
  fi
done

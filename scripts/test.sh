#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, the core tests under AddressSanitizer + UBSan, and each fuzz target
# for a bounded time. Ends with one line "tests: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

./scripts/install-deps.sh || exit 1

fuzz_seconds=${ZELK_FUZZ_SECONDS:-20}
jobs=${ZELK_JOBS:-2}
passed=0
failed=0
status=0

count() {  # reads a ctest log and adds its totals
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
}

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" 2>&1 | tee build/ctest.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count build/ctest.log

echo "== core tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON -DZELK_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build build-asan -j "$jobs" --target zelk_core_tests || exit 1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L core --output-on-failure -j "$jobs" 2>&1 | tee build-asan/ctest.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count build-asan/ctest.log

echo "== fuzz targets (${fuzz_seconds} s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON >/dev/null || exit 1
cmake --build build-fuzz -j "$jobs" || exit 1
# Two targets at a time (ZELK_JOBS): each is one process on one core. The
# results are printed afterwards in the targets' order.
fuzz_one() {  # runs one target; its exit status goes to build-fuzz/<name>.status
  local target=$1 name corpus seeds=()
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  "$target" -max_total_time="$fuzz_seconds" -max_len=70000 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1
  echo $? >"build-fuzz/$name.status"
}
fuzz_targets=()
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  fuzz_targets+=("$target")
  rm -f "build-fuzz/$(basename "$target").status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  fuzz_one "$target" &
done
wait
for target in "${fuzz_targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "build-fuzz/$name.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz $name: ok ($(grep -c . "build-fuzz/$name.log") log lines)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"; tail -n 40 "build-fuzz/$name.log"
    failed=$((failed + 1)); status=1
  fi
done

cd "$top"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status

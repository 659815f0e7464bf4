#!/usr/bin/env bash
# Idle cost of 20 animated emoticons in a chat view, visible and hidden, each
# for 30 s under /usr/bin/time -v on a private X server; with perf present
# and allowed, the scheduler's wake-ups of the process as well.
#   bench/animation_idle.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-30}
exe="$build/bench/zelk_animation_idle"
[ -x "$exe" ] || { echo "build the zelk_animation_idle target first" >&2; exit 1; }
for mode in visible staggered hidden; do
  flag=""
  [ "$mode" = hidden ] && flag="--hidden"
  [ "$mode" = staggered ] && flag="--staggered"
  echo "== $mode"
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -v "$exe" --seconds "$seconds" $flag 2>&1 |
    grep -E '^(view|cpu_s|voluntary|involuntary|wakeups|frame_changes|paints|animations|picture_bytes)|Maximum resident|Elapsed'
  if command -v perf >/dev/null && perf stat -e 'sched:sched_wakeup' true >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x1024x24" perf stat -e 'sched:sched_wakeup,sched:sched_switch' "$exe" --seconds "$seconds" $flag 2>&1 |
      grep -E 'sched:'
  fi
done

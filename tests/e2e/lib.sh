# What the end-to-end checks share. A check sources it after setting build
# (the build folder); the functions that touch files use the check's work.

wait_for() {  # wait_for TRIES COMMAND...: polls every 0.1 s
  local tries=$1; shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# Whether room Demo's log holds a text (a check may define its own log_has
# after sourcing this).
log_has() { grep -q "$1" "$work"/home/LogMain/Demo_*.html 2>/dev/null; }

# demo_server_port PID: the chat port of the demo's test server, the socket
# it opened first (the web port's socket comes after it), whatever
# descriptors it inherited.
demo_server_port() {
  ss -ltnpH 2>/dev/null | grep "pid=$1," | sed 's/.*fd=\([0-9]*\)).*/\1 &/' | sort -n | head -n 1 |
    awk '{print $5}' | sed 's/.*://'
}

# start_demo_cli PORT SECONDS: zelk-cli as "ola" in room Demo, its input
# the fifo $work/cli.in held open for SECONDS, its output $work/cli.out;
# sets cli and holder to their pids.
start_demo_cli() {
  mkfifo "$work/cli.in"
  sleep "$2" >"$work/cli.in" &
  holder=$!
  "$build/src/app/zelk-cli" --host 127.0.0.1 --port "$1" --nick ola --room Demo --home "$work/cli" \
    <"$work/cli.in" >"$work/cli.out" 2>&1 &
  cli=$!
}

#!/usr/bin/env bash
# The peer of bench_probe: a plain shell loop that starts the same ping commands at once, lets
# them run until the probe time has passed since the first start (as the client's probe does),
# interrupts them all and counts the replies they printed.
# Usage: shell-loop.sh PROBE_SECONDS HOST...
set -um  # job control: background jobs then take SIGINT like the client's runs
seconds=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count=$((seconds + 1))
pids=()
i=0
micros() { local now=$EPOCHREALTIME; echo $((10#${now/./})); }
started=$(micros)
for host in "$@"; do
    LC_ALL=C ping -4 -n -O -c "$count" -W 1 -t 255 "$host" >"$out/$i" 2>&1 &
    pids+=($!)
    i=$((i + 1))
done
left=$((started + seconds * 1000000 - $(micros)))
((left <= 0)) || sleep "$((left / 1000000)).$(printf %06d $((left % 1000000)))"
kill -INT "${pids[@]}" 2>/dev/null
wait
cat "$out"/* | grep -c ' bytes from '

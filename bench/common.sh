# Shared by the benchmark scripts (sourced): figures from /proc, arithmetic and the goal lines.

ticks=$(getconf CLK_TCK)
cpu_seconds() { # pid: user + system time of all its threads
  awk -v ticks="$ticks" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / ticks }' "/proc/$1/stat"
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%g-%g", low, high }'; }

goal() { # description, figure, >= or <=, bound
  local verdict="not met" sign="≥"
  [ "$(awk "BEGIN { print ($2 $3 $4) ? 1 : 0 }")" = 1 ] && verdict=met
  [ "$3" = "<=" ] && sign="≤"
  printf '  %-8s %s: %s (goal %s %s)\n' "$verdict" "$1" "$2" "$sign" "$4"
}

# Runs the calling script again in a network namespace of its own, when the system allows it,
# so that the fixed loopback ports of the tunnel service and the sandbox cannot meet a running
# client or test. The loopback interface is brought up inside.
own_network_namespace() { # "$0" "$@"
  if [ -z "${TARNWICK_BENCH_NETNS:-}" ] && unshare -n true 2>/dev/null; then
    exec env TARNWICK_BENCH_NETNS=1 unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$@"
  fi
}

# Ends the tunnel service that a client of this run started for itself (it outlives the client
# by design): the one whose runtime directory, from its environment, is this run's own.
stop_own_tunnel_service() { # runtime directory
  local pid
  for pid in $(pgrep -f tarnwick-tunneld || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$1"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}

# A user of its own for the client, in a new temporary folder `work`: no desktop (so the system
# proxy is left alone), its own settings (a later start, past the first-start screens), a virtual
# screen, a D-Bus session and an unlocked keyring. Every process in `pids`, the tunnel service the
# client starts and the folder are gone at exit.
private_client_user() {
  work=$(mktemp -d)
  pids=()
  trap end_private_client_user EXIT
  unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID QT_QUICK_BACKEND QSG_RHI_BACKEND
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
         XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME/Tarnwick" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  printf '[General]\nisFirstUse=false\n' >"$XDG_CONFIG_HOME/Tarnwick/TarnwickVPN.ini"

  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$work/display")
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
  export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
  echo -n bench | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
}

end_private_client_user() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_own_tunnel_service "$work/runtime"
  wait 2>/dev/null || true
  rm -rf "$work"
}

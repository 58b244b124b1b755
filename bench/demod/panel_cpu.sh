#!/usr/bin/env bash
# The CPU of a playing front panel, with each given build's demodulator and without a demodulator,
# side by side: each round starts every variant in turn on one private X display (Xvfb), with the
# simulated USB receiver and the paced file sound card, lets it play (the demodulator window
# open), and reads the panel's CPU time and thread switches over a fixed wall time from /proc.
#   bench/demod/panel_cpu.sh SECONDS ROUNDS NAME=BINFOLDER...
#   e.g. bench/demod/panel_cpu.sh 20 3 before=/tmp/before/bin after=build/bin
# Compare the figures of one round; THREADS=1 adds each thread's share and switches per second.
set -u
secs=${1:-20}
rounds=${2:-3}
shift 2
builds=("$@")
display=:$((60 + RANDOM % 30))
Xvfb "$display" -screen 0 1400x1000x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
sleep 1
none=$(mktemp -d)
ticks=$(getconf CLK_TCK)
# One line per thread: id, CPU ticks, switches.
snapshot() {
  for t in /proc/"$1"/task/*; do
    echo "$(basename "$t") $(awk '{print $14 + $15}' "$t"/stat) $(awk '/^voluntary/{v=$2} /^nonvoluntary/{n=$2} END{print v + n}' "$t"/status)"
  done | sort
}
run_one() { # NAME BINFOLDER
  local name=$1 bin=$2 home search
  home=$(mktemp -d)
  mkdir -p "$home/.config/lxq745"
  if [ "$name" = without ]; then search=$none; else search=$bin; fi
  printf '[Software\\KVR]\nSearchPath=%s\n' "$search" >"$home/.config/lxq745/settings.ini"
  HOME=$home XDG_CONFIG_HOME=$home/.config LXQ745_NS=panel-cpu-$$-$RANDOM \
    LXQ745_AUDIO=file LXQ745_AUDIO_PACED=1 LXQ745_AUDIO_OUT=$home/out.wav \
    bash -c '
      mkfifo "$HOME/fifo"
      "$1/lxq745d" --simulate usb >"$HOME/fifo" 2>/dev/null & host=$!
      exec 3<"$HOME/fifo"; read -r -t 10 line <&3
      DISPLAY=$2 "$1/lxq745" >"$HOME/panel.log" 2>&1 & panel=$!
      echo "$host $panel" >"$HOME/pids"
      wait' _ "$bin" "$display" &
  local runner=$!
  sleep 6
  read -r host panel <"$home/pids"
  snapshot "$panel" >"$home/t0"
  sleep "$secs"
  snapshot "$panel" >"$home/t1"
  join "$home/t0" "$home/t1" | awk -v t="$ticks" -v s="$secs" -v v="$name" -v each="${THREADS:-}" '
    { c += $4 - $2; w += $5 - $3; if (each != "") line = line sprintf(" %.2f%%/%d", 100 * ($4 - $2) / t / s, ($5 - $3) / s) }
    END { printf "%-10s cpu %.2f%%  switches %d/s%s\n", v, 100 * c / t / s, w / s, line }'
  kill "$panel" 2>/dev/null
  sleep 1
  kill "$host" 2>/dev/null
  wait "$runner"
  rm -rf "$home"
}
for _ in $(seq "$rounds"); do
  for b in "${builds[@]}"; do run_one "${b%%=*}" "$(cd "${b#*=}" && pwd)"; done
  run_one without "$(cd "${builds[0]#*=}" && pwd)"
done
rmdir "$none"

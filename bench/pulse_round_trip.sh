#!/usr/bin/env bash
# Runs bench/pulse_round_trip on a private PulseAudio server of its own (never the
# user's): null sink "mix" of four channels, remap sinks "feed" (mix's front pair)
# and "out" (its rear pair), defaults out and feed.monitor. RtAudio's ALSA backend
# reaches the server through the alsa-plugins pulse plug-in, set up in a scratch
# HOME's .asoundrc.
# Usage: bench/pulse_round_trip.sh <pulse_round_trip binary> <seconds> <run>...
#   each run: pulse | rtpulse:N | rtalsa:N   (N = numberOfBuffers)
set -euo pipefail
bin="$1"; seconds="$2"; shift 2
dir="$(mktemp -d /tmp/pulse-b-rt.XXXXXX)"
mkdir -p "$dir/run" "$dir/home"
cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=mix channels=4 channel_map=front-left,front-right,rear-left,rear-right rate=48000 format=float32le sink_properties=device.description=mix
load-module module-remap-sink sink_name=feed master=mix channels=2 channel_map=front-left,front-right master_channel_map=front-left,front-right remix=no rate=48000 format=float32le sink_properties=device.description=feed
load-module module-remap-sink sink_name=out master=mix channels=2 channel_map=front-left,front-right master_channel_map=rear-left,rear-right remix=no rate=48000 format=float32le sink_properties=device.description=out
set-default-sink out
set-default-source feed.monitor
PA
cat > "$dir/home/.asoundrc" <<ASOUND
pcm.!default { type pulse server "unix:$dir/native" ${ALSA_PULSE_EXTRA:-} }
ctl.!default { type pulse server "unix:$dir/native" }
ASOUND
export XDG_RUNTIME_DIR="$dir/run" PULSE_SERVER="unix:$dir/native"
printf 'autospawn = no\n' > "$dir/client.conf"
export PULSE_CLIENTCONFIG="$dir/client.conf"
pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --realtime=true --high-priority=true --log-target=file:"$dir/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null
for run in "$@"; do
  kind="${run%%:*}"; n=0
  [[ "$run" == *:* ]] && n="${run#*:}"
  if [[ "$kind" == rtalsa ]]; then
    HOME="$dir/home" timeout $((seconds + 30)) "$bin" "$kind" "$n" "$seconds" || echo "$run: failed or hung"
  else
    timeout $((seconds + 30)) "$bin" "$kind" "$n" "$seconds" || echo "$run: failed or hung"
  fi
done

#!/usr/bin/env bash
# Builds and runs every test: the plain build, then AddressSanitizer +
# UndefinedBehaviorSanitizer over the same tests, then ThreadSanitizer over the
# concurrency tests, then each libFuzzer target for a bounded time. Build trees go
# under build/ (override with LUMIVEX_BUILD_ROOT). A JACK server with the dummy
# driver runs for the end-to-end tests of the standalone host (label "jack"),
# unless one runs already; it is stopped again at the end. So does a private
# PulseAudio server (null sinks only, a runtime folder and socket of its own; no
# other sound server is touched) for the end-to-end tests of the road most desktops
# take, PulseAudio or ALSA's "default" routed to it; those tests find it through
# LUMIVEX_PULSE_SERVER, and the ones that kill a server start one of their own.
# Every ctest runs under a virtual X server (xvfb-run) for the panel's window tests
# (label "display").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${LUMIVEX_BUILD_ROOT:-$root/build}"
jobs="$(nproc)"

echo "== plain build and tests"
"$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release

jackd_pid=""
pulse_pid=""
pulse_dir=""
stop_servers() {
  for pid in "$jackd_pid" "$pulse_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ -n "$pulse_dir" ]; then rm -rf "$pulse_dir"; fi
}
trap stop_servers EXIT
jack_state="$(jack_wait --check 2>/dev/null || true)"
if ! command -v jackd >/dev/null 2>&1; then
  echo "== no jackd installed: the jack tests will skip"
elif [ "$jack_state" = running ]; then
  echo "== a JACK server runs already"
else
  echo "== JACK server, dummy driver, 48000 Hz, 256 frames"
  jackd --no-realtime -d dummy -r 48000 -p 256 >"$out/jackd.log" 2>&1 &
  jackd_pid=$!
  if ! jack_wait --wait --timeout 30 >/dev/null 2>&1; then
    echo "the JACK server did not come up; the jack tests will skip" >&2
    cat "$out/jackd.log" >&2 || true
  fi
fi

unset LUMIVEX_PULSE_SERVER
if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
  echo "== no pulseaudio or pactl installed: the PulseAudio tests will skip"
else
  echo "== private PulseAudio server, null sinks, 48000 Hz"
  pulse_dir="$(mktemp -d /tmp/lumivex-pulse-XXXXXX)"
  # Its own runtime, state and home folder; no display, and a session bus that is
  # not there, so that it neither publishes itself anywhere nor starts a bus.
  env -u DISPLAY -u PULSE_SERVER XDG_RUNTIME_DIR="$pulse_dir" HOME="$pulse_dir" XDG_CONFIG_HOME="$pulse_dir" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$pulse_dir/no-bus" \
    pulseaudio -n -F "$root/tests/support/pulse_null_sinks.pa" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" \
    --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-level=error \
    >"$out/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  deadline=$((SECONDS + 30))
  until PULSE_SERVER="unix:$pulse_dir/native" timeout 5 pactl info >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pulse_pid" 2>/dev/null; then break; fi
    sleep 0.2
  done
  if PULSE_SERVER="unix:$pulse_dir/native" timeout 5 pactl info >/dev/null 2>&1; then
    export LUMIVEX_PULSE_SERVER="unix:$pulse_dir/native"
  else
    echo "the PulseAudio server did not come up; the tests that share it start their own" >&2
    cat "$out/pulseaudio.log" >&2 || true
  fi
fi

xvfb-run -a ctest --test-dir "$out/release" --output-on-failure --parallel "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DLUMIVEX_SANITIZE=address,undefined \
  -DLUMIVEX_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  xvfb-run -a ctest --test-dir "$out/asan" --output-on-failure --parallel "$jobs"

echo "== ThreadSanitizer (concurrency tests)"
"$root/scripts/build.sh" "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE=thread \
  -DLUMIVEX_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  xvfb-run -a ctest --test-dir "$out/tsan" --output-on-failure --parallel "$jobs" -L concurrency

echo "== libFuzzer targets (clang; LUMIVEX_FUZZ_SECONDS per target, default 60)"
"$root/scripts/run-fuzzers.sh"

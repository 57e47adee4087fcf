#!/usr/bin/env bash
# Builds and runs the whole test suite: a normal build, an AddressSanitizer +
# UBSan build (halting on the first error), and a ThreadSanitizer build of
# the engine's tests (halting on the first report).
#   scripts/test.sh              all three
#   scripts/test.sh normal       one of normal, asan, tsan
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

flavours=("$@")
[ ${#flavours[@]} -eq 0 ] && flavours=(normal asan tsan)

# No test may read or write a real user's settings, log or runtime files.
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_RUNTIME_DIR=$sandbox/runtime TMP=$sandbox/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TMP" && mkdir -m 700 "$XDG_RUNTIME_DIR"
# No session bus either: without an address the toolkit's X11 platform tries
# to autolaunch one, and libdbus leaks on that failed path.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$sandbox/no-session-bus
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY SEMARO_TMP_FILE TEMP SEMARO_DEBUG_MBOX

status=0
for flavour in "${flavours[@]}"; do
  echo "=== $flavour build"
  scripts/build.sh "$flavour"
  case "$flavour" in
    normal) dir=build; labels=() ;;
    asan)
      dir=build-asan; labels=()
      export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
      export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
      ;;
    tsan)
      dir=build-tsan; labels=(-L engine)
      export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
      ;;
  esac
  echo "=== $flavour tests"
  if [ "$flavour" = tsan ]; then
    (cd "$dir" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" "${labels[@]}") || status=1
  else
    (cd "$dir" && ctest --output-on-failure -j "${JOBS:-$(nproc)}" -LE xvfb) || status=1
    # Real input routing and keyboard state: one X server, one test at a time.
    # Without -noreset the server resets whenever its last client leaves, and
    # a program connecting at that moment is refused.
    echo "=== $flavour tests under Xvfb"
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
        env -u QT_QPA_PLATFORM ctest --output-on-failure -j 1 -L xvfb --no-tests=ignore) || status=1
  fi
  unset ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS
done
exit $status

#!/usr/bin/env bash
# Runs Windows programs under Wine for the tests, in a Wine prefix of the build's own, so
# nothing of the user's Wine set-up (~/.wine, ~/.local/share/applications) is used or changed.
#
#   wine-run.sh start            make the prefix if needed, start one Wine server that stays up,
#                                and check that a 32-bit Windows program runs
#   wine-run.sh stop             stop that server (and every program still running under it)
#   wine-run.sh PROGRAM ARGS...  run a Windows program; its output and exit status are its own
#
# Where Wine cannot run here (not installed, no prefix, a kernel without 32-bit programs),
# every form prints "wine-run: not run: REASON" and ends with status 77, which the tests take
# as "skipped". A "ready" answer is kept beside the prefix, so a run does not ask again; without
# one (no `start` yet, or Wine could not run when last asked) a run makes the check itself.
#
# WINE_TEST_PREFIX names the prefix (default: build/windows/wine-prefix of this checkout).
set -uo pipefail

readonly kNotRun=77
prefix=${WINE_TEST_PREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/windows/wine-prefix}
status_file=$prefix.status
log_file=$prefix.log

# No debug channels, no Mono or Gecko install prompt, no menu entries or file associations;
# no display, so no window opens; a home of its own, so Wine's shell folders link nowhere real.
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$prefix-home XDG_CONFIG_HOME=$prefix-home/.config XDG_DATA_HOME=$prefix-home/.local/share
export XDG_CACHE_HOME=$prefix-home/.cache
unset DISPLAY WAYLAND_DISPLAY

not_run() {
  echo "wine-run: not run: $*"
  exit $kNotRun
}

# The server writes the registry out only when it ends, so the prefix is whole once it has.
make_prefix() {
  wine wineboot.exe -i >"$log_file" 2>&1 && wineserver -w
}

# Makes the prefix once; false, with the reason in the status file, where it cannot.
make_prefix_once() {
  local reason=""
  mkdir -p "$HOME" "$(dirname "$prefix")"
  if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
    reason="Wine is not installed (scripts/setup.sh installs wine and wine32:i386)"
  elif [ ! -f "$prefix/system.reg" ] && ! make_prefix; then
    reason="making the Wine prefix $prefix failed: $(tail -n 1 "$log_file")"
  elif [ ! -f "$prefix/system.reg" ]; then
    reason="wineboot -i made no prefix in $prefix: $(tail -n 1 "$log_file")"
  fi
  [ -z "$reason" ] || echo "$reason" >"$status_file"
  [ -z "$reason" ]
}

# Checks that Wine runs a 32-bit Windows program; writes "ready" or the reason into the status
# file. The first program of a server starts Wine's own services, which keep the standard
# streams they were given for as long as the server lives; they get a file, so no test's
# output pipe stays open behind them.
check_program_runs() {
  wine cmd.exe /c echo wine-runs-win32 </dev/null >"$log_file" 2>&1
  if grep -q wine-runs-win32 "$log_file"; then
    echo ready >"$status_file"
  else
    echo "Wine does not run a 32-bit Windows program here: $(tail -n 1 "$log_file")" >"$status_file"
  fi
}

# The prefix's Wine server, kept up for the whole test run so each program starts in
# hundredths of a second instead of seconds. A server still winding down after wineboot is
# stopped first, since a second one for the same prefix would not start.
start_server() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  wineserver -p </dev/null >/dev/null 2>&1
}

report_status() {
  local status
  status=$(cat "$status_file" 2>/dev/null)
  [ "$status" = ready ] || not_run "${status:-no answer from the Wine check}"
}

# The lock keeps two test runs from making one prefix at once. Wine's server and services
# outlive this script, so none of them is given the lock's descriptor (9>&-): they would hold
# the lock for as long as they run.
case "${1:-}" in
  start)
    exec 9>"$prefix.lock"
    flock 9
    if make_prefix_once 9>&-; then
      if start_server 9>&-; then
        check_program_runs 9>&-
      else
        echo "the Wine server did not start" >"$status_file"
      fi
    fi
    report_status
    echo "wine-run: $(wine --version 2>/dev/null), prefix $prefix, server up"
    ;;
  stop)
    if command -v wineserver >/dev/null && [ -d "$prefix" ]; then
      wineserver -k >/dev/null 2>&1
    fi
    exit 0
    ;;
  "")
    echo "usage: wine-run.sh start | stop | PROGRAM [ARGS...]" >&2
    exit 2
    ;;
  *)
    if [ "$(cat "$status_file" 2>/dev/null)" != ready ]; then
      exec 9>"$prefix.lock"
      flock 9
      { make_prefix_once && check_program_runs; } 9>&-
      exec 9>&-
    fi
    report_status
    command -v wine >/dev/null || not_run "Wine is not installed any more (scripts/setup.sh installs it)"
    exec wine "$@"
    ;;
esac

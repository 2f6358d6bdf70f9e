#!/usr/bin/env bash
# The launcher (scripts/tessaly-host, as the build puts it beside its output)
# and the keeper it starts for Wine's desktop process: the desktop outlives
# a call, the keeper ends when its idle time is over or its call record goes,
# and a pipe reading a call's output still ends with the call. Named checks
# (--list). No time is measured: the waits only bound how long a wrong
# launcher could keep a check waiting.
#   launcher_test.sh LAUNCHER
set -u
. "$(dirname "$0")/support/shell_checks.sh"
launcher="$1"
shift
: "${WINEPREFIX:=$(cd "$(dirname -- "$launcher")/.." 2>/dev/null && pwd)/wineprefix}"
export WINEPREFIX
called="$WINEPREFIX/.tessaly-last-call"
held="$WINEPREFIX/.tessaly-desktop-keeper"

# The Unix pids of this prefix's processes whose command line matches $1.
wine_pids() {
  local pid
  for pid in $(pgrep -f -- "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}
keeper_running() { ! flock -n "$held" true; }
# Ends a keeper (removing its call record) and waits until it and the
# program that holds the desktop have gone.
end_keeper() {
  rm -f "$called"
  local _
  for _ in $(seq 300); do
    keeper_running || [ -n "$(wine_pids 'cmd\.exe /c pause')" ] || return 0
    sleep 0.1
  done
  return 1
}
# Every check starts without a keeper and leaves none behind.
start_clean() {
  checks_cleanup=end_keeper
  end_keeper || bad "a keeper from before the check did not end"
}

test:desktop-outlives-the-call() {
  start_clean
  local first second
  TESSALY_WINESERVER_IDLE=60 "$launcher" list >/dev/null 2>&1
  first=$(wine_pids 'explorer\.exe /desktop')
  # Wine ends an unheld desktop a second after its last program.
  sleep 3
  TESSALY_WINESERVER_IDLE=60 "$launcher" list >/dev/null 2>&1
  second=$(wine_pids 'explorer\.exe /desktop')
  if [ -n "$first" ] && [ "$first" = "$second" ] && keeper_running; then
    ok "the second call found the first call's desktop process ($first)"
  else
    bad "desktop process after the first call: '${first}', after the second: '${second}'"
  fi
}

test:keeper-ends-after-its-idle-time() {
  start_clean
  TESSALY_WINESERVER_IDLE=2 "$launcher" list >/dev/null 2>&1
  keeper_running && ok "a keeper runs after the call" || bad "no keeper after the call"
  local _
  for _ in $(seq 300); do
    keeper_running || break
    sleep 0.1
  done
  if ! keeper_running && [ -z "$(wine_pids 'cmd\.exe /c pause')" ]; then
    ok "the keeper and its program are gone once the idle time is over"
  else
    bad "the keeper still runs 30 s after an idle time of 2 s"
  fi
}

test:removed-record-ends-the-keeper() {
  start_clean
  TESSALY_WINESERVER_IDLE=600 "$launcher" list >/dev/null 2>&1
  if end_keeper; then ok "removing the call record ends the keeper"; else bad "the keeper outlived its call record"; fi
}

# A keeper that held a call's output (or any of its files) would keep the
# pipe open for the whole idle time.
test:pipe-ends-with-the-call() {
  start_clean
  local out status
  out=$(TESSALY_WINESERVER_IDLE=600 timeout 120 bash -c '"$1" list 2>&1 | cat' _ "$launcher")
  status=$?
  if [ "$status" -eq 0 ] && grep -q '^    4  PICT0004\.JPG' <<<"$out" && keeper_running; then
    ok "a pipe reading the call that started the keeper ends with the call"
  else
    bad "launcher list | cat: exit $status" "$out"
  fi
  out=$(TESSALY_WINESERVER_IDLE=600 timeout 120 bash -c '"$1" list 2>&1 | cat' _ "$launcher")
  status=$?
  [ "$status" -eq 0 ] && grep -q '^    4  PICT0004\.JPG' <<<"$out" && ok "and the next call's pipe too" ||
    bad "launcher list | cat with a keeper running: exit $status" "$out"
}

# A desktop held without a display would leave every window opened in the
# prefix during the idle time unable to show.
test:no-keeper-without-a-display() {
  start_clean
  [ -n "${DISPLAY:-}" ] || { ok "skipped: the suite runs without a display"; return; }
  env -u DISPLAY TESSALY_WINESERVER_IDLE=600 "$launcher" list >/dev/null 2>&1
  keeper_running && bad "a call without a display left a keeper holding a desktop that has none" ||
    ok "a call without a display holds no desktop"
  TESSALY_WINESERVER_IDLE=600 "$launcher" list >/dev/null 2>&1
  keeper_running && ok "the next call, with a display, holds one" || bad "no keeper after a call with a display"
}

# The first call in a prefix not made yet makes it, says so and nothing else
# on its error output, and (with a display) leaves a keeper holding its
# desktop: the call record is written once the prefix is there.
test:first-call-makes-the-prefix() {
  [ -n "${DISPLAY:-}" ] || { ok "skipped: the suite runs without a display"; return; }
  local errors status
  # Not local: the clean-up runs when the check has returned.
  fresh="$work/fresh prefix"
  fresh_cleanup() {
    rm -f "$fresh/.tessaly-last-call"
    local _
    for _ in $(seq 300); do
      flock -n "$fresh/.tessaly-desktop-keeper" true 2>/dev/null && break
      sleep 0.1
    done
    WINEPREFIX="$fresh" wineserver -k 2>/dev/null
    WINEPREFIX="$fresh" wineserver -w 2>/dev/null
  }
  checks_cleanup=fresh_cleanup
  errors=$(WINEPREFIX="$fresh" TESSALY_WINESERVER_IDLE=60 "$launcher" list 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 0 ] && [ "$errors" = "tessaly-host: making the Wine prefix $fresh (once, a few seconds)" ] &&
    ok "the first call made the prefix and said only that" || bad "first call: exit $status" "$errors"
  [ -s "$fresh/.tessaly-last-call" ] && ! flock -n "$fresh/.tessaly-desktop-keeper" true &&
    ok "and a keeper holds its desktop" || bad "no keeper or no call record after the first call"
}

# The processors a process may run on, as the kernel lists them ("0-14").
processors_of() { sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null; }

# A wine on PATH that reports the processors of the call it would have run
# (the tool) and runs anything else (the keeper's programs) as Wine would.
report_calls_processors() {
  local real
  real="$(command -v wine)"
  mkdir -p "$work/bin"
  printf '%s\n' '#!/bin/sh' 'case "$1" in' \
    "  *tessaly-host.exe) sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/\$\$/status; exit 0 ;;" \
    'esac' "exec '$real' \"\$@\"" >"$work/bin/wine"
  chmod +x "$work/bin/wine"
}

# The keeper puts the server and the desktop on one processor and a short
# command runs there too; a command that moves picture data, a call beside a
# running one and a call from a shell held to other processors keep theirs.
test:short-calls-share-the-keepers-processor() {
  start_clean
  [ -n "${DISPLAY:-}" ] || { ok "skipped: the suite runs without a display"; return; }
  command -v taskset >/dev/null || { ok "skipped: no taskset"; return; }
  local mine server before cpu desktop other sleeper pid
  mine="$(processors_of $$)"
  server="$(wine_pids '(^|/)wineserver[0-9]* ')"
  server="${server%%$'\n'*}"
  before="$(processors_of "$server")"
  TESSALY_WINESERVER_IDLE=600 "$launcher" list >/dev/null 2>&1
  cpu="$(cat "$WINEPREFIX/.tessaly-processor" 2>/dev/null)"
  # The desktop of the check before may still be on its way out: one of
  # those listed is the keeper's.
  desktop=
  for pid in $(wine_pids 'explorer\.exe /desktop'); do
    desktop="$desktop $pid:$(processors_of "$pid")"
  done
  if [ -n "$cpu" ] && [ "$(processors_of "$server")" = "$cpu" ] && [[ "$desktop " == *:"$cpu "* ]]; then
    ok "the server ($server) and the desktop ($desktop ) run on processor $cpu"
  else
    bad "processor '$cpu'; the server ($server) on '$(processors_of "$server")'; desktop:processors${desktop:- none}"
    return
  fi
  report_calls_processors
  other=
  for n in $(seq 0 $(($(nproc) - 1))); do [ "$n" != "$cpu" ] && other="$n" && break; done
  sleep 30 &
  sleeper=$!
  local label setup args want got
  while IFS='|' read -r label setup args want; do
    [ -z "$other" ] && [ "$want" != cpu ] && continue
    case "$setup" in
      running) echo "$sleeper ${EPOCHSECONDS}" >"$called" ;;
    esac
    case "$setup" in
      held) got="$(PATH="$work/bin:$PATH" taskset -c "$other" "$launcher" $args 2>&1)" ;;
      *) got="$(PATH="$work/bin:$PATH" "$launcher" $args 2>&1)" ;;
    esac
    case "$want" in cpu) want="$cpu" ;; mine) want="$mine" ;; other) want="$other" ;; esac
    [ "$got" = "$want" ] && ok "$label: on $got" || bad "$label: on '$got', wanted '$want'"
  done <<'EOF'
list|-|list|cpu
--help|-|--help|cpu
info with options first|-|--camera-link usb info|cpu
pull|-|pull out|mine
get|-|get 1 x.jpg|mine
list beside a running call|running|list|mine
list from a shell held to another processor|held|list|other
EOF
  kill "$sleeper" 2>/dev/null
  end_keeper || bad "the keeper did not end"
  local _
  for _ in $(seq 50); do [ "$(processors_of "$server")" = "$before" ] && break; sleep 0.1; done
  [ "$(processors_of "$server")" = "$before" ] && ok "the server is back on $before once the keeper ends" ||
    bad "the server runs on '$(processors_of "$server")' after the keeper, on '$before' before"
  # As a keeper that was killed leaves it; no display, so no keeper starts.
  echo "$cpu" >"$WINEPREFIX/.tessaly-processor"
  got="$(PATH="$work/bin:$PATH" env -u DISPLAY "$launcher" list 2>&1)"
  rm -f "$WINEPREFIX/.tessaly-processor"
  [ "$got" = "$mine" ] && ok "a processor file with no keeper running moves nothing: on $got" ||
    bad "with a processor file and no keeper, list ran on '$got', wanted '$mine'"
}

# The locale the scripts settle on is the one `locale charmap` decides (a
# UTF-8 character map is kept, anything else becomes C.UTF-8), also where
# the variables alone settle it and no `locale` runs.
test:locale-settles-as-locale-charmap-does() {
  local settings got want
  while read -r settings; do
    got="$(env -i PATH="$PATH" $settings bash -c '. "$1"; echo "${LC_ALL-unset}"' _ \
      "$(dirname -- "$launcher")/utf8-locale.sh")"
    want="$(env -i PATH="$PATH" $settings bash -c \
      '[ "$(locale charmap 2>/dev/null)" = UTF-8 ] && echo "${LC_ALL-unset}" || echo C.UTF-8')"
    [ "$got" = "$want" ] && ok "${settings:-(none)}: $got" || bad "${settings:-(none)}: LC_ALL=$got, wanted $want"
  done <<'EOF'

LANG=C
LANG=POSIX
LANG=C.UTF-8
LANG=C.utf8
LC_ALL=C.UTF-8
LANG=C.UTF-8 LC_CTYPE=C
LANG=C LC_CTYPE=C.UTF-8
LANG=C.UTF-8 LC_ALL=POSIX
LANG=C LC_ALL=C.utf8
LANG=C.UTF-8 LC_ALL=
LANG=xx_YY.UTF-8
LANG=en_US.ISO-8859-1
EOF
}

checks_main "$@"

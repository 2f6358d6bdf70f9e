#!/usr/bin/env bash
# The progress bar in a real terminal (tmux), at two widths: the line in
# flight fits the width and is redrawn in place, never wrapped onto a second
# line; the end leaves one final line. Named checks (--list), one a width.
set -u
. "$(dirname "$0")/support/shell_checks.sh"
driver="$1"
shift

stop_tmux() { tmux -L "$socket" kill-server 2>/dev/null; }
screen() { tmux -L "$socket" capture-pane -p -t bar | sed -e 's/ *$//' -e '/^$/d'; }
wait_for() {  # wait_for PATTERN: until the screen shows it (bounded)
  for _ in $(seq 600); do screen | grep -qE -- "$1" && return 0; sleep 0.1; done
  return 1
}

bar_at() {  # bar_at WIDTH: the bar in flight and its final line
  local width="$1" name="Holiday photo 0024.JPG" line final
  socket="tessaly-progress-$$-$width"
  checks_cleanup=stop_tmux
  tmux -L "$socket" new-session -d -s bar -x "$width" -y 8 \
    "wine '$driver' '[2/3] ' '$name' 2726297 '$(winepath -w "$work/go" 2>/dev/null)'; echo END; sleep 60"
  if ! wait_for ' 40%'; then bad "width-$width: no bar at 40%" "$(screen)"; return; fi
  line=$(screen)
  if [ "$(wc -l <<<"$line")" -ne 1 ]; then bad "width-$width: the bar takes more than one line" "$line"
  elif [ "${#line}" -gt $((width - 1)) ]; then bad "width-$width: ${#line} columns" "$line"
  elif [ "$width" = 50 ] && [ "$line" != "[2/3] Holiday photo 0024.JPG [#####........]  40%" ]; then
    bad "width-50: not the narrow line" "$line"
  elif [ "$width" = 100 ] && ! grep -qE '^\[2/3\] Holiday photo 0024\.JPG \[#+\.+\]  40%  1\.0/2\.6 MiB  .*/s  .* left$' <<<"$line"; then
    bad "width-100: not the wide line" "$line"
  else ok "width-$width-in-flight"; fi
  touch "$work/go"
  if ! wait_for '^END$'; then bad "width-$width: never ended" "$(screen)"; return; fi
  final=$(screen)
  if grep -qE "^\[2/3\] Holiday photo 0024\.JPG  2\.6 MiB in [0-9.]+ s.*, done
END$" <<<"$final" && [ "$(wc -l <<<"$final")" -eq 2 ]; then ok "width-$width-final-line"
  else bad "width-$width: not one final line" "$final"; fi
}
test:width-50() { bar_at 50; }
test:width-100() { bar_at 100; }

checks_main "$@"

# Sourced by every script that runs Windows programs or builds: Wine makes
# and shows file names beyond ASCII only under a UTF-8 locale, so a shell
# without one (no LANG, as in a container or a CI runner, or a Latin-1
# locale) gets C.UTF-8, which every Debian 12 has. LC_ALL, because it
# overrides every other locale variable the shell may have set. A UTF-8
# locale the user chose is kept.
#
# The locale that decides the character map is the first of LC_ALL, LC_CTYPE
# and LANG that is set and not empty. Where that settles it (none, C, POSIX:
# ASCII; C.UTF-8 itself) no `locale` runs: the launcher sources this on every
# call. Any other name is asked of `locale`, which also finds a UTF-8 locale
# named but not installed (ASCII, then).
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  "" | C | POSIX) export LC_ALL=C.UTF-8 ;;
  C.UTF-8 | C.utf8) ;;
  *)
    if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
      export LC_ALL=C.UTF-8
    fi ;;
esac

#!/usr/bin/env bash
# Cases of scripts/check-layers on small link graphs and source trees: each
# graph, whether the check passes, and what it says.
#   check-layers-cases.sh SCRIPT
set -uo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect NAME EXIT PATTERN GRAPH [SOURCE]: runs the check on GRAPH (and the
# source tree SOURCE, by default one without sources) and compares.
expect() {
  local name=$1 want=$2 pattern=$3 graph=$4 source=${5:-$tmp/empty}
  printf '%s' "$graph" >"$tmp/$name.txt"
  local out rc
  out=$("$script" "$tmp/$name.txt" "$source" 2>&1)
  rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAILED $name: exit $rc (want $want), output: $out"
    failures=$((failures + 1))
  fi
}

expect layered 0 "layers bottom-up: vandrel_base vandrel_cadlink vandrel_catalogue vandrel_shell" \
'vandrel_base platform_core;vexaclas
vandrel_cadlink vandrel_base;platform_bus
vandrel_catalogue vandrel_base;vandrel_cadlink;tolvadb
vandrel_shell vandrel_base;vandrel_cadlink;vandrel_catalogue
'
expect upward 1 "vandrel_cadlink links vandrel_shell, which is not below it" \
'vandrel_base platform_core
vandrel_cadlink vandrel_base;vandrel_shell
vandrel_shell vandrel_base;vandrel_cadlink
'
expect peer-above 1 "vandrel_catalogue links vandrel_balances, which is not below it" \
'vandrel_base
vandrel_catalogue vandrel_base;vandrel_balances
vandrel_balances vandrel_base;vandrel_catalogue
'
expect itself 1 "vandrel_projects links vandrel_projects, which is not below it" \
'vandrel_base
vandrel_projects vandrel_base;vandrel_projects
'
expect unlisted 1 "vandrel_shell links vandrel_extra, which is not in the list of layers" \
'vandrel_base
vandrel_shell vandrel_base;vandrel_extra
'
expect empty 1 "no libraries" ''

# A source tree whose catalogue includes a header of the shell it does not
# link, beside includes of its own and of the CAD link.
src=$tmp/src
mkdir -p "$src/vandrel/catalogue" "$src/vandrel/cadlink" "$src/vandrel/shell"
printf '#include "vandrel/catalogue/keytree.h"\n#include "vandrel/cadlink/acadhost.h"\n' >"$src/vandrel/catalogue/a.cpp"
printf '#include "vandrel/base/programglobals.h"\n' >"$src/vandrel/cadlink/b.h"
printf '#include "vandrel/catalogue/wexplfstop.h"\n' >"$src/vandrel/shell/c.cpp"
for folder in catalogue cadlink shell; do
  printf 'void register%s(Services &services)\n{\n}\n' "${folder^}" >"$src/vandrel/$folder/register.cpp"
done
layered='vandrel_base
vandrel_cadlink vandrel_base
vandrel_catalogue vandrel_base;vandrel_cadlink
vandrel_shell vandrel_base;vandrel_cadlink;vandrel_catalogue
'
expect includes-below 0 "layers bottom-up" "$layered" "$src"
# A subsystem without its register function, or with a second one.
mv "$src/vandrel/cadlink/register.cpp" "$tmp/register.cpp"
expect no-register 1 "vandrel_cadlink has no register.cpp" "$layered" "$src"
printf 'void registerCadLinkWindows(Services &services)\n{\n}\n' | cat "$tmp/register.cpp" - >"$src/vandrel/cadlink/register.cpp"
expect two-registers 1 "vandrel_cadlink has no register.cpp with one function" "$layered" "$src"
mv "$tmp/register.cpp" "$src/vandrel/cadlink/register.cpp"
printf '  #  include "vandrel/shell/startchecks.h"\n' >"$src/vandrel/catalogue/d.cpp"
expect include-above 1 "vandrel_catalogue includes vandrel_shell, which is not below it" "$layered" "$src"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"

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

# Links.
expect layered 0 \
  "layers bottom-up: platform_core platform_bus vexaclas tolvadb vandrel_base vandrel_cadlink vandrel_catalogue vandrel_shell" \
'platform_core platform/core Qt6::Core
platform_bus platform/bus platform_core;Qt6::DBus
vexaclas vexaclas platform_core
tolvadb tolvadb vexaclas
vandrel_base vandrel/base platform_core;vexaclas
vandrel_cadlink vandrel/cadlink vandrel_base;platform_bus
vandrel_catalogue vandrel/catalogue vandrel_base;vandrel_cadlink;tolvadb
vandrel_shell vandrel/shell vandrel_base;vandrel_cadlink;vandrel_catalogue
'
expect upward 1 "vandrel_cadlink links vandrel_shell, which is not below it" \
'vandrel_base vandrel/base platform_core
vandrel_cadlink vandrel/cadlink vandrel_base;vandrel_shell
vandrel_shell vandrel/shell vandrel_base;vandrel_cadlink
'
expect peer-above 1 "vandrel_catalogue links vandrel_balances, which is not below it" \
'vandrel_base vandrel/base
vandrel_catalogue vandrel/catalogue vandrel_base;vandrel_balances
vandrel_balances vandrel/balances vandrel_base;vandrel_catalogue
'
expect itself 1 "vandrel_projects links vandrel_projects, which is not below it" \
'vandrel_base vandrel/base
vandrel_projects vandrel/projects vandrel_base;vandrel_projects
'
expect unlisted 1 "vandrel_shell links vandrel_extra, which is not in the list of layers" \
'vandrel_base vandrel/base
vandrel_shell vandrel/shell vandrel_base;vandrel_extra
'
expect empty 1 "no libraries" ''
# The floors below and above vandrel/: the platform, the data libraries, the tools.
floors='platform_core platform/core Qt6::Core
platform_data platform/data platform_core
platform_gui platform/gui platform_data;platform_core;Qt6::Widgets
vexaserv outside/vexaserv platform_data
vexaclas_core vexaclas/core platform_core
vexaclas vexaclas vexaclas_core;platform_gui
tolvadb tolvadb vexaclas_core;vexaserv
vandrel_base vandrel/base vexaclas;tolvadb
vandrel vandrel vandrel_base
cadhost_objects tools/cadhost platform_core;vexaclas
vandrel-cadhost tools/cadhost cadhost_objects;Qt6::Widgets
'
expect whole-tree 0 "layers bottom-up: platform_core platform_data" "$floors"
expect platform-upward 1 "platform_data links platform_gui, which is not below it" \
  "$(sed 's|^platform_data platform/data .*|&;platform_gui|' <<<"$floors")"
expect core-on-widgets 1 "vexaclas_core links vexaclas, which is not below it" \
  "$(sed 's|^vexaclas_core vexaclas/core .*|&;vexaclas|' <<<"$floors")"
expect library-on-tool 1 "vexaclas links cadhost_objects, which is not below it" \
  "$(sed 's|^vexaclas vexaclas .*|&;cadhost_objects|' <<<"$floors")"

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
layered='vandrel_base vandrel/base
vandrel_cadlink vandrel/cadlink vandrel_base
vandrel_catalogue vandrel/catalogue vandrel_base;vandrel_cadlink
vandrel_shell vandrel/shell vandrel_base;vandrel_cadlink;vandrel_catalogue
'
expect includes-below 0 "layers bottom-up" "$layered" "$src"
# A subsystem without its register function, or with a second one.
mv "$src/vandrel/cadlink/register.cpp" "$tmp/register.cpp"
expect no-register 1 "vandrel_cadlink has no register.cpp" "$layered" "$src"
printf 'void registerCadLinkWindows(Services &services)\n{\n}\n' | cat "$tmp/register.cpp" - >"$src/vandrel/cadlink/register.cpp"
expect two-registers 1 "vandrel_cadlink has no register.cpp with one function" "$layered" "$src"
mv "$tmp/register.cpp" "$src/vandrel/cadlink/register.cpp"
printf '  #  include "vandrel/shell/startchecks.h"\n' >"$src/vandrel/catalogue/d.cpp"
expect include-above 1 "vandrel/catalogue/d.cpp includes vandrel/shell/startchecks.h, which is not below it" \
  "$layered" "$src"
rm "$src/vandrel/catalogue/d.cpp"

# Classes named ahead: the base may name a class of the table servers below
# it, and one that a folder below defines too, but not one only a subsystem
# above defines.
mkdir -p "$src/vandrel/base" "$src/tolvadb"
printf 'namespace tolvadb {\nclass dbFestsetz : public MyServer {\n};\n}\n' >"$src/tolvadb/dbfestsetz.h"
printf 'namespace tolvadb {\nstruct Topic {\n};\n}\n' >"$src/tolvadb/topics.h"
printf 'namespace vandrel {\nclass ZEMT_DDESERVER final : public ApplicationDdeServer {\n};\nstruct Topic\n{\n};\n}\n' \
  >"$src/vandrel/cadlink/zemtddeserver.h"
printf 'namespace tolvadb {\nclass dbFestsetz;\n}\nnamespace vandrel {\nstruct Topic;\n}\n' \
  >"$src/vandrel/base/services.h"
named="tolvadb tolvadb
$layered"
expect names-below 0 "layers bottom-up: tolvadb vandrel_base" "$named" "$src"
printf 'namespace vandrel {\n  class ZEMT_DDESERVER;\n}\n' >"$src/vandrel/base/mainwindow.h"
expect name-above 1 "vandrel/base/mainwindow.h names ZEMT_DDESERVER of vandrel/cadlink, which is not below it" \
  "$named" "$src"
rm "$src/vandrel/base/mainwindow.h"

# Below vandrel/: the table servers include a header of the class library's
# widgets above them, and the class library's core one of the class library;
# a folder nested in another is a floor of its own.
mkdir -p "$src/vexaclas/core" "$src/platform/data"
printf '#include "vexaclas/core/globals.h"\n' >"$src/vexaclas/mydatawindow.h"
printf '#include "platform/data/dataserver.h"\n' >"$src/tolvadb/dblg.cpp"
data="platform_data platform/data
vexaclas_core vexaclas/core platform_data
vexaclas vexaclas vexaclas_core
$named"
expect data-includes-below 0 "layers bottom-up: platform_data vexaclas_core vexaclas tolvadb" "$data" "$src"
printf '#include "vexaclas/mydatawindow.h"\n' >"$src/vexaclas/core/globals.cpp"
expect core-includes-above 1 "vexaclas/core/globals.cpp includes vexaclas/mydatawindow.h, which is not below it" \
  "$data" "$src"
rm "$src/vexaclas/core/globals.cpp"
printf '#include "vandrel/base/services.h"\n' >"$src/platform/data/dataserver.h"
expect platform-includes-above 1 "platform/data/dataserver.h includes vandrel/base/services.h, which is not below it" \
  "$data" "$src"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"

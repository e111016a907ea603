#!/usr/bin/env bash
# Cases of scripts/check-layers on small link graphs and source trees: each
# graph, whether the check passes, and what it says. The cases are gathered
# first (each with a copy of its source tree as it stands) and then run in one
# Python process, which spares an interpreter's start per case. WIDGETS and
# CORE are Qt's Widgets and Core libraries: binaries for the check of what
# the data floor loads.
#   check-layers-cases.sh SCRIPT WIDGETS CORE
set -uo pipefail
script=$1
widgets=$2
core=$3
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/cases"
names=()

# expect NAME EXIT PATTERN GRAPH [SOURCE]: the check on GRAPH (and the source
# tree SOURCE, by default one without sources) exits with EXIT and says
# PATTERN.
expect() {
  local name=$1 want=$2 pattern=$3 graph=$4 source=${5:-$tmp/empty}
  printf '%s' "$graph" >"$tmp/cases/$name.txt"
  printf '%s\n' "$want" >"$tmp/cases/$name.want"
  printf '%s' "$pattern" >"$tmp/cases/$name.pattern"
  if [ -d "$source" ]; then
    cp -a "$source" "$tmp/cases/$name.src"
    source=$tmp/cases/$name.src
  fi
  printf '%s\t%s\t%s\n' "$name" "$tmp/cases/$name.txt" "$source" >>"$tmp/cases.tsv"
  names+=("$name")
}

# expect_loads NAME EXIT PATTERN GRAPH: the check of what the binaries of
# GRAPH load (--loads) exits with EXIT and says PATTERN.
expect_loads() {
  local name=$1
  printf '%s' "$4" >"$tmp/cases/$name.txt"
  printf '%s\n' "$2" >"$tmp/cases/$name.want"
  printf '%s' "$3" >"$tmp/cases/$name.pattern"
  printf '%s\t--loads\t%s\n' "$name" "$tmp/cases/$name.txt" >>"$tmp/cases.tsv"
  names+=("$name")
}

# Links.
expect layered 0 \
  "layers bottom-up: platform_core platform_bus vexaclas tolvadb vandrel_base vandrel_cadlink vandrel_catalogue vandrel_shell" \
'platform_core platform/core Qt6::Core
platform_bus platform/bus platform_core;Qt6::DBus
vexaclas vexaclas platform_core
tolvadb tolvadb platform_core
vandrel_base vandrel/base platform_core;vexaclas;tolvadb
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
# The default installation is no subsystem: the composition root plugs
# nothing of it in, so it has no register function.
mkdir -p "$src/vandrel/install"
printf '#include "vandrel/base/programfolders.h"\n' >"$src/vandrel/install/defaulthome.h"
expect install-without-register 0 "layers bottom-up: vandrel_base vandrel_install vandrel_cadlink" \
  "$(sed 's|^vandrel_base vandrel/base$|&\nvandrel_install vandrel/install vandrel_base|' <<<"$layered")" "$src"
rm -r "$src/vandrel/install"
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
$(sed 's|^tolvadb tolvadb$|& vexaclas_core|' <<<"$named")
"
expect data-includes-below 0 "layers bottom-up: platform_data vexaclas_core vexaclas tolvadb" "$data" "$src"
printf '#include "vexaclas/mydatawindow.h"\n' >"$src/vexaclas/core/globals.cpp"
expect core-includes-above 1 "vexaclas/core/globals.cpp includes vexaclas/mydatawindow.h, which is not below it" \
  "$data" "$src"
rm "$src/vexaclas/core/globals.cpp"
printf '#include "vandrel/base/services.h"\n' >"$src/platform/data/dataserver.h"
expect platform-includes-above 1 "platform/data/dataserver.h includes vandrel/base/services.h, which is not below it" \
  "$data" "$src"
rm "$src/platform/data/dataserver.h"

# Subfolders belong to the folder of the build that holds them: their
# includes, their classes and the classes they name.
mkdir -p "$src/vandrel/catalogue/lists/deep" "$src/vandrel/shell/parts" "$src/vandrel/base/sub"
printf '#include "vandrel/cadlink/acadhost.h"\n' >"$src/vandrel/catalogue/lists/deep/e.cpp"
expect subfolder-includes-below 0 "layers bottom-up" "$named" "$src"
printf '#include "vandrel/shell/startchecks.h"\n' >"$src/vandrel/catalogue/lists/deep/e.cpp"
expect subfolder-includes-above 1 \
  "vandrel/catalogue/lists/deep/e.cpp includes vandrel/shell/startchecks.h, which is not below it" "$named" "$src"
rm "$src/vandrel/catalogue/lists/deep/e.cpp"
printf 'namespace vandrel {\nclass ZEMT_DDESERVER;\n}\n' >"$src/vandrel/base/sub/x.h"
expect subfolder-names-above 1 "vandrel/base/sub/x.h names ZEMT_DDESERVER of vandrel/cadlink, which is not below it" \
  "$named" "$src"
rm "$src/vandrel/base/sub/x.h"
printf 'class ShellParts\n{\n};\n' >"$src/vandrel/shell/parts/p.h"
printf 'class ShellParts;\n' >"$src/vandrel/catalogue/lists/f.h"
expect subfolder-defines-above 1 "vandrel/catalogue/lists/f.h names ShellParts of vandrel/shell, which is not below it" \
  "$named" "$src"
rm "$src/vandrel/catalogue/lists/f.h"

# The data floor: tolvadb stands on vexaclas/core and the table servers, never
# on the class library's widgets nor platform/gui, though they build before it.
expect data-links-widgets 1 "tolvadb links vexaclas, which is not on the data floor" \
  "$(sed 's|^tolvadb tolvadb .*|&;vexaclas|' <<<"$floors")"
expect data-links-qt-gui 1 "tolvadb links Qt6::Gui, which is not on the data floor" \
  "$(sed 's|^tolvadb tolvadb .*|&;Qt6::Gui|' <<<"$floors")"
expect data-below-links-gui 1 "vexaserv links platform_gui, which is not on the data floor" \
  "$(sed 's|^vexaserv outside/vexaserv .*|&;platform_gui|' <<<"$floors")"
printf '#include "vexaclas/mydatawindow.h"\n' >"$src/tolvadb/dbzeichn.cpp"
expect data-includes-widgets 1 "tolvadb/dbzeichn.cpp includes vexaclas/mydatawindow.h, which is not on the data floor" \
  "$data" "$src"
rm "$src/tolvadb/dbzeichn.cpp"
printf 'class MyDataWindow\n{\n};\n' >>"$src/vexaclas/mydatawindow.h"
printf 'class MyDataWindow;\n' >"$src/tolvadb/dbzeichn.h"
expect data-names-widgets 1 "tolvadb/dbzeichn.h names MyDataWindow of vexaclas, which is not on the data floor" \
  "$data" "$src"
rm "$src/tolvadb/dbzeichn.h"
# The table servers include vexaclas/core and platform/data, which they reach
# through the link of vexaclas_core; without it, the includes alone are uses
# the link graph does not show.
expect data-includes-unlinked 1 "tolvadb/dblg.cpp includes platform/data/dataserver.h, which no target of tolvadb links" \
  "$(sed 's|^tolvadb tolvadb .*|tolvadb tolvadb|' <<<"$data")" "$src"

# An include is a use even of a header that needs no code of its folder: a
# target of the including folder links the header's folder, directly or
# through another library.
mkdir -p "$src/platform/xbase" "$src/platform/gui"
printf '#include "platform/xbase/field.h"\n' >"$src/platform/data/fieldspec.h"
printf '#include "platform/xbase/field.h"\n' >"$src/platform/gui/controls.h"
fields='platform_core platform/core Qt6::Core
platform_xbase platform/xbase platform_core
platform_data platform/data platform_core;platform_xbase
platform_gui platform/gui platform_data;Qt6::Widgets
'
expect header-use-linked 0 "layers bottom-up: platform_core platform_xbase platform_data platform_gui$" "$fields" "$src"
expect header-use-unlinked 1 \
  "platform/data/fieldspec.h includes platform/xbase/field.h, which no target of platform/data links" \
  "$(sed 's|;platform_xbase$||' <<<"$fields")" "$src"
rm -r "$src/platform/xbase" "$src/platform/gui" "$src/platform/data/fieldspec.h"

# What the built binaries of the data floor load: neither Qt Widgets nor Qt
# Gui, whose libraries stand in for binaries here (Qt Widgets loads Qt Gui).
# Static libraries have no file.
loads="platform_core platform/core Qt6::Core $core
platform_gui platform/gui platform_core;Qt6::Widgets $widgets
vexaserv outside/vexaserv platform_core $core
vexaclas_core vexaclas/core platform_core
tolvadb tolvadb vexaclas_core;vexaserv $core
test_vexaserv tests/outside/vexaserv vexaserv $core
test_catalogue_servers tests/tolvadb/catalogue_servers tolvadb $core
"
expect_loads data-floor-loads 0 \
  "the data floor loads no GUI: platform_core vexaserv tolvadb test_vexaserv test_catalogue_servers$" "$loads"
expect_loads data-floor-loads-gui 1 "tolvadb loads libQt6Gui.so.6, which is not on the data floor" \
  "$(sed "s|^tolvadb tolvadb .*|tolvadb tolvadb vexaclas_core;vexaserv $widgets|" <<<"$loads")"
expect_loads data-test-loads-gui 1 "test_vexaserv loads libQt6Gui.so.6, which is not on the data floor" \
  "$(sed "s|^test_vexaserv .*|test_vexaserv tests/outside/vexaserv vexaserv $widgets|" <<<"$loads")"
expect_loads data-floor-unbuilt 1 "tolvadb: ldd cannot read $tmp/none/libtolvadb.so" \
  "$(sed "s|^tolvadb tolvadb .*|tolvadb tolvadb vexaclas_core;vexaserv $tmp/none/libtolvadb.so|" <<<"$loads")"

# Tests and benchmarks stand on the floor of the folder they test, named
# after it or listed in the check; only they link and include tests.
tree=$tmp/tests
mkdir -p "$tree/vandrel/catalogue" "$tree/vandrel/shell" "$tree/tools/cadhost" "$tree/bench" \
  "$tree/tests/vandrel/catalogue_keys/fixtures" "$tree/tests/vandrel/cadlink_peer" "$tree/tests/vandrel/shell" \
  "$tree/tests/tolvadb/auxservers" "$tree/tests/platform/gui" "$tree/tests/program"
for folder in cadlink catalogue shell; do
  mkdir -p "$tree/vandrel/$folder"
  printf 'void register%s(Services &services)\n{\n}\n' "${folder^}" >"$tree/vandrel/$folder/register.cpp"
done
printf '#include "vandrel/catalogue/keytree.h"\n#include "tests/vandrel/cadlink_peer/hostfixture.h"\n' \
  >"$tree/tests/vandrel/catalogue_keys/test_keytree.cpp"
printf '#include "platform/core/clock.h"\n' >"$tree/tests/vandrel/catalogue_keys/fixtures/lists.h"
printf '#include "vandrel/shell/startchecks.h"\n#include "tests/vandrel/catalogue_keys/fixtures/lists.h"\n' \
  >"$tree/tests/vandrel/shell/test_start.cpp"
printf '#include "vandrel/base/services.h"\n' >"$tree/tests/vandrel/cadlink_peer/hostfixture.h"
printf '#include "tolvadb/dbfestsetz.h"\n' >"$tree/tests/tolvadb/auxservers/test_aux.cpp"
printf '#include "vandrel/shell/startchecks.h"\n' >"$tree/tests/program/session.cpp"
printf '#include "vandrel/catalogue/keytree.h"\n' >"$tree/bench/bench_lists.cpp"
tested='platform_core platform/core Qt6::Core
platform_gui platform/gui platform_core;Qt6::Widgets
vexaclas_core vexaclas/core platform_core
vexaclas vexaclas vexaclas_core;platform_gui
tolvadb tolvadb vexaclas_core
vandrel_base vandrel/base vexaclas;tolvadb
vandrel_cadlink vandrel/cadlink vandrel_base
vandrel_catalogue vandrel/catalogue vandrel_base;vandrel_cadlink
vandrel_shell vandrel/shell vandrel_base;vandrel_cadlink;vandrel_catalogue
vandrel vandrel vandrel_shell
cadhost_objects tools/cadhost vandrel_base
test_keytree tests/vandrel/catalogue_keys vandrel_catalogue;GTest::gtest_main
host_fixture tests/vandrel/cadlink_peer vandrel_cadlink
test_start tests/vandrel/shell vandrel_shell;host_fixture
test_aux tests/tolvadb/auxservers tolvadb;Qt6::Core;GTest::gtest
test_program tests/program vandrel_shell
'
expect tests-below 0 "layers bottom-up: platform_core platform_gui vexaclas_core vexaclas tolvadb vandrel_base vandrel_cadlink vandrel_catalogue vandrel_shell vandrel cadhost_objects$" "$tested" "$tree"
expect test-links-above 1 "test_keytree links vandrel_shell, which is not below it" \
  "$(sed 's|^test_keytree .*|&;vandrel_shell|' <<<"$tested")" "$tree"
expect test-links-test-above 1 "host_fixture links test_keytree, which is not below it" \
  "$(sed 's|^host_fixture .*|&;test_keytree|' <<<"$tested")" "$tree"
expect data-test-links-widgets 1 "test_aux links vexaclas, which is not on the data floor" \
  "$(sed 's|^test_aux .*|&;vexaclas|' <<<"$tested")" "$tree"
expect library-links-test 1 "vandrel_shell links host_fixture, which is a test's" \
  "$(sed 's|^vandrel_shell .*|&;host_fixture|' <<<"$tested")" "$tree"
expect untested-target 1 "tests/plugins tests no folder of the layers" \
  "${tested}test_plugins tests/plugins vandrel_shell" "$tree"
printf '#include "vandrel/shell/startchecks.h"\n' >"$tree/tests/vandrel/catalogue_keys/fixtures/shell.h"
expect test-subfolder-includes-above 1 \
  "tests/vandrel/catalogue_keys/fixtures/shell.h includes vandrel/shell/startchecks.h, which is not below it" \
  "$tested" "$tree"
printf '#include "tests/vandrel/shell/shellfixture.h"\n' >"$tree/tests/vandrel/catalogue_keys/fixtures/shell.h"
expect test-includes-test-above 1 \
  "tests/vandrel/catalogue_keys/fixtures/shell.h includes tests/vandrel/shell/shellfixture.h, which is not below it" \
  "$tested" "$tree"
rm "$tree/tests/vandrel/catalogue_keys/fixtures/shell.h"
printf 'namespace vandrel {\nclass ZEMT_DDESERVER final : public ApplicationDdeServer {\n};\n}\n' \
  >"$tree/vandrel/shell/zemtddeserver.h"
printf 'class ZEMT_DDESERVER;\n' >"$tree/tests/vandrel/catalogue_keys/test_names.cpp"
expect test-names-above 1 \
  "tests/vandrel/catalogue_keys/test_names.cpp names ZEMT_DDESERVER of vandrel/shell, which is not below it" \
  "$tested" "$tree"
rm "$tree/tests/vandrel/catalogue_keys/test_names.cpp"
printf '#include "tests/platform/gui/guitest.h"\n' >"$tree/tests/tolvadb/auxservers/gui.h"
expect data-test-includes-gui 1 \
  "tests/tolvadb/auxservers/gui.h includes tests/platform/gui/guitest.h, which is not on the data floor" \
  "$tested" "$tree"
rm "$tree/tests/tolvadb/auxservers/gui.h"
printf '#include "tests/vandrel/cadlink_peer/hostfixture.h"\n' >"$tree/vandrel/catalogue/uses_test.cpp"
expect library-includes-test 1 \
  "vandrel/catalogue/uses_test.cpp includes tests/vandrel/cadlink_peer/hostfixture.h, which is a test's" \
  "$tested" "$tree"
rm "$tree/vandrel/catalogue/uses_test.cpp"
mkdir -p "$tree/tests/nowhere"
printf 'int main() {}\n' >"$tree/tests/nowhere/test_nothing.cpp"
expect untested-folder 1 "tests/nowhere tests no folder of the layers" "$tested" "$tree"
rm -r "$tree/tests/nowhere"
# The program's tests and the benchmarks stand on the program's floor, below
# the tools; a test listed as using the shell or the CAD host beside its floor
# uses that and no more.
expect listed-test-links-shell 0 "layers bottom-up" \
  "${tested}test_cadlink_automation tests/vandrel/cadlink_automation vandrel_cadlink;vandrel_shell" "$tree"
expect listed-test-links-tool 1 "test_cadlink_automation links cadhost_objects, which is not below it" \
  "${tested}test_cadlink_automation tests/vandrel/cadlink_automation vandrel_shell;cadhost_objects" "$tree"
printf '#include "tools/cadhost/hostwindow.h"\n' >>"$tree/bench/bench_lists.cpp"
expect bench-includes-tool 1 "bench/bench_lists.cpp includes tools/cadhost/hostwindow.h, which is not below it" \
  "$tested" "$tree"

python3 "$here/run-in-one-process.py" "$script" "$tmp/cases.tsv" "$tmp/cases" || exit 1
failures=0
for name in "${names[@]}"; do
  out=$(cat "$tmp/cases/$name.out" 2>/dev/null)
  rc=$(cat "$tmp/cases/$name.rc" 2>/dev/null)
  if [ "$rc" != "$(cat "$tmp/cases/$name.want")" ] || ! grep -q -- "$(cat "$tmp/cases/$name.pattern")" <<<"$out"; then
    echo "FAILED $name: exit $rc (want $(cat "$tmp/cases/$name.want")), output: $out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$failures"

#!/usr/bin/env bash
# scripts/run and scripts/test as a user and CI meet them, with the builds and
# the programs stood in for:
# - scripts/run says what it builds and lets the build's own progress show;
#   it registers the stand-in CAD host only when the build made it anew,
#   another release is asked for or its registration changed;
# - scripts/test makes both builds (plain and sanitizer) with VANDREL_WERROR,
#   the sanitizer build alone with VANDREL_CHECK_INVARIANTS (build/ is the
#   program for use), on CI as well as by hand, and runs three tests per core
#   in the plain build and one per core in the sanitizer build
#   (CTEST_PARALLEL_LEVEL sets both);
# - VANDREL_WERROR makes a warning in the project's code fail the build;
# - scripts/setup asks the package database once for all packages and
#   installs those that are not installed to stay; it asks again only once
#   the database changed since it had everything.
#   run-and-test-cases.sh CMAKE SOURCE
set -uo pipefail
cmake=$1
source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The stamps of what scripts/run registered stay in here.
export XDG_CACHE_HOME=$tmp/cache
failures=0
fail() {
  echo "FAILED $1"
  failures=$((failures + 1))
}

# A checkout whose scripts are the real run and test; setup, build and
# register-spreadsheet are stand-ins that record how they were called.
fake=$tmp/checkout
mkdir -p "$fake/scripts" "$fake/build/bin" "$fake/build-asan" "$tmp/bin"
cp "$source/scripts/run" "$source/scripts/test" "$source/scripts/once.sh" "$fake/scripts/"
stub() {
  printf '#!/bin/sh\n%s\n' "$2" >"$1"
  chmod +x "$1"
}
stub "$fake/scripts/setup" 'exit 0'
stub "$fake/scripts/build" "echo \"build \${BUILD_DIR:-default}|\$CMAKE_ARGS|\$*\" >>'$tmp/calls'
echo '[37/52] Building CXX object vandrel/CMakeFiles/vandrel.dir/main.cpp.o'"
stub "$fake/scripts/register-spreadsheet" 'exit 0'
stub "$fake/build/bin/vandrel-cadhost" "echo \"cadhost \$*\" >>'$tmp/calls'"
stub "$fake/build/bin/vandrel" "echo \"vandrel \$*\" >>'$tmp/calls'"
stub "$fake/build/bin/vandrel-dde" 'exit 0'
stub "$fake/build/bin/vandrel-automation" 'exit 0'
stub "$tmp/bin/ctest" "echo \"ctest \$(pwd) \$*\" >>'$tmp/calls'"
stub "$tmp/bin/nproc" 'echo 2'

# scripts/run: the build's progress reaches the user, with a word on what runs.
out=$(env -u BUILD_DIR -u CMAKE_ARGS -u CI "$fake/scripts/run" --home /tmp/plan/ZOD 2>&1)
grep -q '^\[37/52\] Building CXX object' <<<"$out" || fail "run: the build's progress is not shown: $out"
grep -qi 'building.*several minutes' <<<"$out" || fail "run: it does not say what it builds: $out"
grep -q '^vandrel --home /tmp/plan/ZOD$' "$tmp/calls" || fail "run: the program is not started: $(cat "$tmp/calls")"

# scripts/run builds again only when something in the checkout changed since
# the build it started last, or configure options are given.
built() {  # WHAT WANT [ENV...]: runs scripts/run and checks whether it built
  local what=$1 want=$2
  shift 2
  : >"$tmp/calls"
  env -u BUILD_DIR -u CMAKE_ARGS -u BUILD_TYPE -u CI "$@" "$fake/scripts/run" >/dev/null 2>&1 || fail "run ($what): failed"
  if grep -q '^build ' "$tmp/calls"; then got=yes; else got=no; fi
  [ "$got" = "$want" ] || fail "run ($what): built: $got, want $want"
}
built "nothing changed" no
mkdir -p "$fake/src"
touch "$fake/src/plan.cpp"
built "a source was added" yes
built "nothing changed again" no
touch "$fake/scripts/setup"
built "a source was changed" yes
rm "$fake/src/plan.cpp"
built "a source was removed" yes
built "configure options" yes CMAKE_ARGS=-DVANDREL_WERROR=ON
touch "$fake/build/bin/vandrel"
built "only the build folder changed" no
rm "$fake/build/bin/vandrel-dde"
built "a program is missing" yes
stub "$fake/build/bin/vandrel-dde" 'exit 0'

# scripts/run registers the stand-in host once; again only when something
# it depends on changed. The registry's class file holds a section of the
# host's that the stub leaves alone, and one of the program's own, which
# each start of the program writes anew.
export VANDREL_REGISTRY=$tmp/registry
mkdir -p "$VANDREL_REGISTRY"
printf 'REGEDIT4\n\n[HKEY_CLASSES_ROOT\\AutoCAD.Application\\CLSID]\n@="{5C1A7E20-3B4D-4F6A-9E81-2D7C0B9A4E15}"\n\n' \
  >"$VANDREL_REGISTRY/hkcr.reg"
registered_host() {  # WHAT WANT: runs scripts/run and checks whether it registered the host
  : >"$tmp/calls"
  env -u BUILD_DIR -u CMAKE_ARGS -u CI "$fake/scripts/run" >/dev/null 2>&1 || fail "run ($1): failed"
  if grep -q '^cadhost --register --release ' "$tmp/calls"; then got=yes; else got=no; fi
  [ "$got" = "$2" ] || fail "run ($1): registered the host: $got, want $2"
}
rm -rf "$XDG_CACHE_HOME"
registered_host "first start" yes
registered_host "nothing changed" no
printf '[HKEY_CLASSES_ROOT\\CLSID\\{4E7A9C21-58D3-4B6F-A0E2-1D95C83F7B64}\\LocalServer32]\n@="vandrel"\n\n' \
  >>"$VANDREL_REGISTRY/hkcr.reg"
registered_host "the program registered itself" no
touch -d '+1 minute' "$fake/build/bin/vandrel-cadhost"
registered_host "a new build of the host" yes
VANDREL_CAD_RELEASE=14 registered_host "another release" yes
VANDREL_CAD_RELEASE=14 registered_host "the same release again" no
sed -i 's/{5C1A7E20-/{00000000-/' "$VANDREL_REGISTRY/hkcr.reg"
VANDREL_CAD_RELEASE=14 registered_host "its registration changed" yes
VANDREL_REGISTRY=$tmp/registry2 VANDREL_CAD_RELEASE=14 registered_host "another registry" yes
unset VANDREL_REGISTRY

# scripts/test: both builds with VANDREL_WERROR, the sanitizer build with the
# record state checks, by hand and on CI.
for ci in "" true; do
  : >"$tmp/calls"
  env -u BUILD_DIR -u CMAKE_ARGS -u SANITIZE_BUILD_DIR -u BUILD_TYPE CI="$ci" PATH="$tmp/bin:$PATH" \
    "$fake/scripts/test" >"$tmp/out" 2>&1 || fail "test (CI=$ci): failed: $(cat "$tmp/out")"
  builds=$(grep -c '^build ' "$tmp/calls")
  werror=$(grep '^build ' "$tmp/calls" | grep -c -- '-DVANDREL_WERROR=ON')
  [ "$builds" -eq 2 ] && [ "$werror" -eq 2 ] || fail "test (CI=$ci): not both builds with VANDREL_WERROR: $(cat "$tmp/calls")"
  checks=$(grep '^build ' "$tmp/calls" | grep -- '-DVANDREL_CHECK_INVARIANTS=ON')
  [ "$(grep -c . <<<"$checks")" -eq 1 ] && grep -q -- '-DVANDREL_SANITIZE=ON' <<<"$checks" ||
    fail "test (CI=$ci): VANDREL_CHECK_INVARIANTS not in the sanitizer build alone: $(cat "$tmp/calls")"
  grep '^build ' "$tmp/calls" | grep -q -- '-DVANDREL_SANITIZE=ON' || fail "test (CI=$ci): no sanitizer build"
  # Three tests per core (nproc says 2) in the plain build, one per core under the sanitizers.
  grep -qE "^ctest $fake/build -.* -j6( |\$)" "$tmp/calls" ||
    fail "test (CI=$ci): ctest does not run three tests per core in the plain build: $(cat "$tmp/calls")"
  grep -qE "^ctest $fake/build-asan -.* -j2( |\$)" "$tmp/calls" ||
    fail "test (CI=$ci): ctest does not run one test per core in the sanitizer build: $(cat "$tmp/calls")"
done
: >"$tmp/calls"
env -u BUILD_DIR -u CMAKE_ARGS -u SANITIZE_BUILD_DIR -u BUILD_TYPE -u CI CTEST_PARALLEL_LEVEL=5 PATH="$tmp/bin:$PATH" \
  "$fake/scripts/test" >"$tmp/out" 2>&1 || fail "test (CTEST_PARALLEL_LEVEL=5): failed: $(cat "$tmp/out")"
[ "$(grep '^ctest ' "$tmp/calls" | grep -cE -- ' -j5( |$)')" -eq 2 ] ||
  fail "test: CTEST_PARALLEL_LEVEL does not set both runs: $(cat "$tmp/calls")"

# VANDREL_WERROR: a project target that warns fails to build with it, and
# builds without it.
proj=$tmp/warns
mkdir -p "$proj/cmake"
cp "$source/cmake/VandrelWarnings.cmake" "$proj/cmake/"
cat >"$proj/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Warns CXX)
include(cmake/VandrelWarnings.cmake)
add_library(warns STATIC warns.cpp)
vandrel_warnings(warns)
CMAKE
echo 'int f(int a) { int unused; return a; }' >"$proj/warns.cpp"
for werror in OFF ON; do
  "$cmake" -S "$proj" -B "$proj/build-$werror" -G Ninja -DVANDREL_WERROR=$werror >/dev/null 2>&1 ||
    fail "VANDREL_WERROR=$werror: configure failed"
  if out=$("$cmake" --build "$proj/build-$werror" 2>&1); then built=yes; else built=no; fi
  grep -q 'unused variable' <<<"$out" || fail "VANDREL_WERROR=$werror: the warning is not reported: $out"
  want=$([ "$werror" = ON ] && echo no || echo yes)
  [ "$built" = "$want" ] || fail "VANDREL_WERROR=$werror: built=$built, want $want: $out"
done

# scripts/setup against a stand-in package database: dpkg-query answers from
# a table of states in the database's status file (a package not in it is
# installed; "unknown" is one the database does not know) and counts its
# calls; apt-get records its own.
pkgbin=$tmp/pkgbin
mkdir -p "$pkgbin"
cat >"$pkgbin/dpkg-query" <<EOF
#!/usr/bin/env bash
echo call >>'$tmp/dpkg-calls'
format='\${Status}'
names=()
for a in "\$@"; do
  case "\$a" in
    -W | --show) ;;
    -f=* | --showformat=*) format=\${a#*=} ;;
    *) names+=("\$a") ;;
  esac
done
rc=0
for n in "\${names[@]}"; do
  status=\$(awk -v n="\$n" -F'|' '\$1 == n { print \$2 }' "\$DPKG_ADMINDIR/status")
  if [ "\$status" = unknown ]; then
    echo "dpkg-query: no packages found matching \$n" >&2
    rc=1
    continue
  fi
  line=\${format//'\${Package}'/\$n}
  printf '%b' "\${line//'\${Status}'/\${status:-install ok installed}}"
done
exit \$rc
EOF
chmod +x "$pkgbin/dpkg-query"
stub "$pkgbin/apt-get" "echo \"apt-get \$*\" >>'$tmp/apt-calls'"
stub "$pkgbin/sudo" 'exec "$@"'
export DPKG_ADMINDIR=$tmp/dpkg
mkdir -p "$DPKG_ADMINDIR"
states() {  # writes the database anew, as dpkg does
  printf '%s\n' "$@" >"$DPKG_ADMINDIR/status.new"
  mv "$DPKG_ADMINDIR/status.new" "$DPKG_ADMINDIR/status"
}
setup_case() {  # NAME WANTED-INSTALL [QUERIES], with the states in the database
  : >"$tmp/dpkg-calls"
  : >"$tmp/apt-calls"
  PATH="$pkgbin:$PATH" "$source/scripts/setup" >"$tmp/out" 2>&1 || fail "setup ($1): failed: $(cat "$tmp/out")"
  [ "$(grep -c . "$tmp/dpkg-calls")" -eq "${3:-1}" ] ||
    fail "setup ($1): $(grep -c . "$tmp/dpkg-calls") package queries, want ${3:-1}"
  installed=$(sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$tmp/apt-calls")
  [ "$installed" = "$2" ] || fail "setup ($1): installs '$installed', want '$2'"
  if [ -z "$2" ]; then
    [ ! -s "$tmp/out" ] && [ ! -s "$tmp/apt-calls" ] || fail "setup ($1): not quiet: $(cat "$tmp/out" "$tmp/apt-calls")"
  fi
}
states
setup_case "all installed" ""
setup_case "nothing changed" "" 0
# Unknown, not installed, half installed and marked for removal (still
# installed or with only its configuration left) count as missing; a held
# package is present.
states 'cmake|unknown' 'ccache|deinstall ok installed' 'libgl-dev|unknown ok not-installed' \
  'xvfb|deinstall ok config-files' 'poppler-utils|hold ok installed' 'python3-dbf|install ok half-installed'
setup_case "some missing" "cmake ccache libgl-dev python3-dbf xvfb"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $(( failures > 0 ))

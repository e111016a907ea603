#!/usr/bin/env bash
# scripts/register-spreadsheet: the spreadsheet class is registered (server:
# the path of xdg-open) only while xdg-mime names a default program for .xlsx
# files, and removed again when it names none. The desktop is asked again
# only when its default lists, the class's registration or the registry
# changed since the last run.
#   register-spreadsheet-cases.sh SCRIPT BUILD_DIR
set -euo pipefail
script=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANDREL_REGISTRY="$work/registry" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_DIRS="$work/etc" XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/share"
mkdir -p "$work/bin" "$VANDREL_REGISTRY" "$XDG_CONFIG_HOME"
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
exit 0
SH
chmod +x "$work/bin/xdg-open"
# The fake xdg-mime answers, as the real one does, what the user's
# mimeapps.list names, and counts its calls.
cat >"$work/bin/xdg-mime" <<SH
#!/bin/sh
echo asked >>"$work/asked"
[ "\$1 \$2 \$3" = "query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" ] || exit 1
sed -n 's/^application\/vnd.openxmlformats-officedocument.spreadsheetml.sheet=//p' "\$XDG_CONFIG_HOME/mimeapps.list" 2>/dev/null
SH
chmod +x "$work/bin/xdg-mime"
export PATH="$work/bin:/usr/bin:/bin"
fail() { echo "FAIL: $*" >&2; exit 1; }
registered() { grep -qi 'Excel.Application.9\\CLSID' "$VANDREL_REGISTRY/hkcr.reg" 2>/dev/null; }
# Runs the script; ASKED: whether it must have asked the desktop.
run() {
  : >"$work/asked"
  "$script" "$build"
  if [ -s "$work/asked" ]; then asked=yes; else asked=no; fi
  [ "$asked" = "$1" ] || fail "the desktop asked: $asked, want $1 ($2)"
}
# The user sets a default as a desktop does: a new mimeapps.list.
default() {
  printf '[Default Applications]\n%s\n' "$1" >"$XDG_CONFIG_HOME/mimeapps.list.new"
  mv "$XDG_CONFIG_HOME/mimeapps.list.new" "$XDG_CONFIG_HOME/mimeapps.list"
}

default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=sheets.desktop
run yes "first run"
registered || fail "not registered with a default program"
grep -q "@=\"$work/bin/xdg-open\"" "$VANDREL_REGISTRY/hkcr.reg" || fail "LocalServer32 is not the path of xdg-open"
run no "nothing changed"
registered || fail "a second run lost the registration"

# The program's own registration at its start leaves the stamp valid.
printf '[HKEY_CLASSES_ROOT\\CLSID\\{4E7A9C21-58D3-4B6F-A0E2-1D95C83F7B64}\\LocalServer32]\n@="vandrel"\n\n' \
  >>"$VANDREL_REGISTRY/hkcr.reg"
run no "the program registered itself"

# Someone removed the class: it is registered again.
"$build/bin/vandrel-automation" --unregister Excel.Application.9
run yes "the class was removed"
registered || fail "not registered again after it was removed"

default text/plain=editor.desktop
run yes "no default any more"
! registered || fail "still registered without a default program"
grep -qi 'F22640C7-2EEC-490E-9157-402517300FDA}\\LocalServer32' "$VANDREL_REGISTRY/hkcr.reg" &&
  fail "the class's server entry is left"
run no "still no default"
! registered || fail "registered without a default program"

# A default in a list of the system's folders counts too.
mkdir -p "$XDG_DATA_DIRS/applications"
printf '[Default Applications]\n' >"$XDG_DATA_DIRS/applications/mimeapps.list"
run yes "a system list appeared"

# Another registry store gets its own registration.
default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=sheets.desktop
run yes "the default is back"
VANDREL_REGISTRY="$work/registry2" run yes "another registry"
grep -qi 'Excel.Application.9\\CLSID' "$work/registry2/hkcr.reg" || fail "not registered in the other registry"
echo ok

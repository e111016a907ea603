# Sourced by the scripts that a start runs (scripts/run, scripts/setup,
# scripts/register-spreadsheet): what they make (a registration, the
# packages) is made again only when what it depends on differs from what a
# stamp under the user's cache folder holds from the last time. Comparing
# costs a stat or two, where making it costs a program start (and the
# spreadsheet's a second of xdg-mime); so the helpers here start no process
# they can spare.

# Sets registry to the registry store's folder, as the programs find it
# (platform/registry).
registry_folder() {
  registry=${VANDREL_REGISTRY:-}
  if [ -z "$registry" ]; then
    registry=${XDG_CONFIG_HOME:-}
    case $registry in
      /*) ;;
      *) registry=$HOME/.config ;;
    esac
    registry=$registry/vandrel/registry
  fi
}

# class_sections NAME...: the sections of the class registry (hkcr.reg)
# whose key has one of the NAMEs as a part, in any case, as the file holds
# them; the program rewrites the file at each start, keeping them.
class_sections() {
  registry_folder
  [ -f "$registry/hkcr.reg" ] || return 0
  local IFS=$'\n'
  awk -v names="$*" '
    BEGIN {
      n = split(tolower(names), list, "\n")
      for (i = 1; i <= n; i++) want["\\" list[i] "\\"] = 1
    }
    /^\[/ {
      key = tolower($0)
      if (substr(key, length(key)) == "]") key = substr(key, 1, length(key) - 1)
      key = key "\\"
      keep = 0
      for (name in want)
        if (index(key, name)) keep = 1
    }
    keep' "$registry/hkcr.reg"
}

# command_path NAME: sets found to the path of the program NAME on PATH
# (empty: none).
command_path() {
  local dir
  found=""
  local IFS=:
  for dir in $PATH; do
    if [ -f "${dir:-.}/$1" ] && [ -x "${dir:-.}/$1" ]; then
      found=${dir:-.}/$1
      return 0
    fi
  done
}

# once NAME KEY COMMAND...: runs COMMAND unless the function KEY prints what
# the stamp NAME holds; afterwards stamps what KEY prints then. A COMMAND
# that fails leaves the stamp as it was, so the next start tries again.
once() {
  local name=$1 key=$2
  shift 2
  local stamp="${XDG_CACHE_HOME:-$HOME/.cache}/vandrel/once-$name" now stamped=""
  now=$("$key")
  if [ -f "$stamp" ]; then
    IFS= read -r -d '' stamped <"$stamp" || true
    [ "$stamped" != "$now"$'\n' ] || return 0
  fi
  "$@"
  now=$("$key")
  mkdir -p "${stamp%/*}"
  printf '%s\n' "$now" >"$stamp.$$"
  mv -f "$stamp.$$" "$stamp"
}

# Shared setup of the scripted runs: a fresh directory with a program
# directory, a runtime directory and a stand-in for the shell.
orvane="$1"
dir="$2"
probe="${3:-}"
rm -rf "$dir"
mkdir -p "$dir"
home="$dir/home"
runtime="$dir/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"

export ORVANE_HOME="$home"
export XDG_RUNTIME_DIR="$runtime"
# The machine's own desktop entries, trash and default applications stay out
# of the runs: empty data and configuration directories of the run's own.
export XDG_DATA_HOME="$dir/xdg-data" XDG_CONFIG_HOME="$dir/xdg-config" XDG_DATA_DIRS="$dir/xdg-data-dirs"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_DIRS"
export ORVANE_DRIVES="C=/"
export ORVANE_VIDEO=headless
unset ORVANE_DISPLAY ORVANE_INPUT ORVANE_SHELL

fail() {
  echo "FAIL: $*"
  [ -f "$dir/log" ] && { echo "--- stand-in log"; cat "$dir/log"; }
  exit 1
}

# A DOS path of a host path under the default drive map (C=/).
dos_path() { printf 'C:%s' "$1" | tr / '\\'; }

# The stand-in shell: logs each run and acts as STANDIN_MODE says.
make_stand_in() {
  cat > "$dir/shell" <<'SHELL'
#!/bin/sh
count_file="$STANDIN_DIR/count"
n=$(cat "$count_file" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$count_file"
if [ -f ovheltmp.bat ]; then batch=yes; else batch=no; fi
echo "run=$n pwd=$(pwd) temp=$TEMP path1=${PATH%%:*} display=${ORVANE_DISPLAY-unset} batch=$batch args=$#" >> "$STANDIN_DIR/log"
write_batch() {
  printf '@echo off\r\ncall touch made-in-program-dir\r\ncall cd %s\r\ncall touch made-in-other\r\nC:\r\ncd %s\r\norvane\r\n' \
    "$STANDIN_OTHER_DOS" "$STANDIN_HOME_NODRIVE" > "$1"
}
case "$STANDIN_MODE" in
  handover)
    [ "$n" -eq 1 ] && write_batch ovheltmp.bat
    exit 0 ;;
  code)
    exit 5 ;;
  link)
    write_batch "$STANDIN_DIR/real.bat"
    ln -s "$STANDIN_DIR/real.bat" ovheltmp.bat
    exit 3 ;;
  used-up)
    write_batch ovheltmp.bat
    exit 99 ;;
  hold)
    touch "$STANDIN_DIR/started"
    i=0
    while [ ! -f "$STANDIN_DIR/release" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
    exit 0 ;;
esac
exit 42
SHELL
  chmod +x "$dir/shell"
  export ORVANE_SHELL="$dir/shell"
  export STANDIN_DIR="$dir"
  export STANDIN_OTHER_DOS
  STANDIN_OTHER_DOS="$(dos_path "$dir/other")"
  export STANDIN_HOME_NODRIVE
  STANDIN_HOME_NODRIVE="$(printf '%s' "$home" | tr / '\\')"
  mkdir -p "$dir/other"
}

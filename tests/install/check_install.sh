#!/usr/bin/env bash
# Installs a build into a scratch prefix as a packager does, then runs the installed programs
# from the prefix's bin/: mmlc and pvpc compile, swfrender draws, and the chart builder opens the
# sample project (when there is a display) and ends cleanly on SIGTERM.
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home"
# The installation and its home go when the check ends, passed or failed.
trap 'cd / && rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# Nothing of the user's may be touched: settings, state and the private folder go to scratch.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_STATE_HOME=$scratch/home/state
export XDG_RUNTIME_DIR=$scratch/home/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$scratch"
folder=$prefix/lib/plotvane-builder

fail() { echo "installation: $*" >&2; exit 1; }

"$prefix/bin/mmlc" "$folder/samples/hello.mml" -o hello.swf || fail "mmlc did not compile the sample"
head -c 3 hello.swf | grep -qE '^(FWS|CWS)$' || fail "mmlc wrote no movie"
# pvpc reads the chart types and layouts from the installed folder.
"$prefix/bin/pvpc" -o sample.swf "$folder/Sample.np" || fail "pvpc did not compile the sample chart"
"$prefix/bin/swfrender" sample.swf sample.png --last || fail "swfrender did not draw the sample chart"
head -c 8 sample.png | od -An -tx1 | grep -q '89 50 4e 47' || fail "swfrender wrote no PNG"

# The desktop menus list the program: its entry starts the installed program and names an
# installed icon.
entry=$prefix/share/applications/plotvane-builder.desktop
[ -f "$entry" ] || fail "no desktop entry in share/applications"
head -n 1 "$entry" | grep -qx '\[Desktop Entry\]' || fail "the desktop entry has no [Desktop Entry] group"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is not an application's"
grep -qx 'Name=Plotvane Builder' "$entry" || fail "the desktop entry has no name"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "\"$prefix/bin/PlotvaneBuilder\" %f" ] || fail "the desktop entry starts '$exec_line'"
[ -x "$prefix/bin/PlotvaneBuilder" ] || fail "the desktop entry's program is not installed"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  head -c 8 "$png" 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47' || fail "no ${size}x${size} icon '$icon'"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi

# The display CTest gives this test ("id:NUMBER,slots:1"), unless it is the run's own.
given=${CTEST_RESOURCE_GROUP_0_X_DISPLAY:-}
given=${given#id:}
given=${given%%,*}
if [[ $given =~ ^[0-9]+$ ]]; then
  export DISPLAY=:$given
fi
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  # The command line opens ".pvp" projects only.
  cp "$folder/Sample.np" sample.pvp
  "$prefix/bin/PlotvaneBuilder" sample.pvp &
  program=$!
  timeout 120 xdotool search --sync --onlyvisible --pid $program >/dev/null ||
    { kill -KILL $program 2>/dev/null; fail "the chart builder showed no window"; }
  kill -TERM $program
  status=0
  wait $program || status=$?
  [ $status -eq 0 ] || fail "the chart builder ended with status $status on SIGTERM"
  [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "the chart builder left its private folder behind"
else
  echo "installation: no display; the chart builder was not started"
fi
echo "installation: the installed programs run from $prefix/bin"

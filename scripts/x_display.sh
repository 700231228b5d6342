# Sourced by the scripts that show windows: start_display starts a private X display, Xvfb with
# openbox on it as on a desktop, and adds its number to `displays` and its processes to
# `display_pids` (the caller ends them). Xvfb picks a free display and writes its number when it
# is ready to take clients; the window manager has taken the display once it names its check
# window on the root.
display_pids=()
displays=()
start_display() {
  local ready number=
  ready=$(mktemp -u)
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
  display_pids+=($!)
  read -r number <"$ready" || true
  rm -f "$ready"
  if [ -z "$number" ]; then
    echo "$(basename "$0"): Xvfb did not start"
    return 1
  fi
  if command -v openbox >/dev/null; then
    DISPLAY=:$number openbox --sm-disable >/dev/null 2>&1 &
    display_pids+=($!)
    for _ in $(seq 100); do
      DISPLAY=:$number xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    DISPLAY=:$number xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
      || echo "$(basename "$0"): openbox did not take display :$number"
  fi
  displays+=("$number")
}

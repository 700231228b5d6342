#!/usr/bin/python3
"""What a screen reader learns of a program's windows, through the accessibility bus.

  accessible_controls.py ready
      exits 0 once the accessibility bus answers, 1 when it cannot be reached.
  accessible_controls.py names PID TITLE
      waits for the window TITLE of process PID and prints each of its controls that take the
      keyboard focus, each drop-down list and each notebook tab (on every page), one a
      line: its role, a tab and its name; exits 2 when no such window shows within the time
      allowed.
  accessible_controls.py listen
      listens to the focus as a screen reader does, printing "listening" once it does, until it
      is ended.
"""
import sys
import time

try:
    import pyatspi
except ImportError:
    print("python3-pyatspi is not installed", file=sys.stderr)
    sys.exit(1)

# Generous: a loaded machine starts the program slowly.
WINDOW_WAIT_SECONDS = 90
# Menus and their items are not controls of the window.
MENU_ROLES = {pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
              pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
              pyatspi.ROLE_TEAROFF_MENU_ITEM, pyatspi.ROLE_SEPARATOR}
MAX_OBJECTS = 20000


def ready():
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
    except Exception as error:  # the bus or the registry is missing
        print(f"no accessibility bus: {error}", file=sys.stderr)
        return 1
    return 0


def find_window(pid, title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is None or app.get_process_id() != pid:
                continue
            for window in app:
                if window is not None and window.name == title:
                    return window
        except Exception:
            continue  # an application that went away while it was asked
    return None


def focusable_controls(window):
    found, stack, seen = [], [window], 0
    while stack and seen < MAX_OBJECTS:
        node = stack.pop()
        seen += 1
        try:
            role = node.getRole()
            if role in MENU_ROLES:
                continue
            # A notebook's tabs are what its focus moves between; a drop-down list takes the
            # focus in a button the toolkit does not show.
            if node is not window and (role in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_COMBO_BOX) or
                                       node.getState().contains(pyatspi.STATE_FOCUSABLE)):
                found.append((node.getRoleName(), node.name or ""))
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        stack.extend(reversed([child for child in children if child is not None]))
    return found


def names(pid, title):
    deadline = time.monotonic() + WINDOW_WAIT_SECONDS
    window = find_window(pid, title)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.5)
        window = find_window(pid, title)
    if window is None:
        print(f"no window titled {title!r} of process {pid} on the accessibility bus",
              file=sys.stderr)
        return 2
    for role, name in focusable_controls(window):
        print(f"{role}\t{name}")
    return 0


def listen():
    pyatspi.Registry.registerEventListener(lambda event: None, "focus:",
                                           "object:state-changed:focused")
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "ready":
        return ready()
    if len(argv) == 4 and argv[1] == "names":
        return names(int(argv[2]), argv[3])
    if len(argv) == 2 and argv[1] == "listen":
        return listen()
    print(__doc__, file=sys.stderr)
    return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv))

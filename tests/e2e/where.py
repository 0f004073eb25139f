#!/usr/bin/python3
# Prints "x y", a point on the screen of the control named argv[2] in the program's window whose
# name holds argv[1] (its left end, where a check box has its box), found through the desktop's
# accessibility bus (AT-SPI) as a screen reader finds it; exit 1 when there is none on screen.
import sys

import pyatspi


def find(acc, name):
    try:
        if acc.name == name and acc.getState().contains(pyatspi.STATE_SHOWING):
            return acc
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                found = find(child, name)
                if found is not None:
                    return found
    except Exception:
        pass
    return None


def main():
    window_name, control = sys.argv[1], sys.argv[2]
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "lanzhou":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is None or window_name not in window.name:
                continue
            found = find(window, control)
            if found is not None:
                box = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print(box.x + min(box.width, box.height) // 2, box.y + box.height // 2)
                return 0
    return 1


sys.exit(main())

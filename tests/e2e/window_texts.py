#!/usr/bin/python3
# Prints, one per line, the texts of the labels of the program's window named argv[1], read
# through the desktop's accessibility bus (AT-SPI) as a screen reader would read them.
import sys

import pyatspi


def labels(acc, out):
    try:
        if acc.getRoleName() == "label":
            out.append(acc.name)
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                labels(child, out)
    except Exception:
        pass


def main():
    wanted = sys.argv[1]
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "lanzhou":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == wanted:
                out = []
                labels(window, out)
                print("\n".join(out))
                return 0
    return 1


sys.exit(main())

#!/usr/bin/env python3
"""Fails when an include points up the layer order.

Every library has a folder of its own; the folders are listed from the bottom
layer to the top. A file anywhere in a layer's folder, its subfolders
included, may include headers of its own layer and of the layers below it,
never of one above. The plain-C++ layers never include Qt.
Tests, benchmarks and the tool scripts stand above everything and are not
checked.
"""

import pathlib
import re
import sys

# (folder, uses Qt), bottom first.
LAYERS = [
    ("data", False),
    ("record", False),
    ("link", False),
    ("sim", False),
    ("ports", False),
    ("session", False),
    ("config", False),
    ("report_file", False),
    ("recording", False),
    ("tools/datatool", False),
    ("tools/cli", False),
    ("resources", True),
    ("shell", True),
    ("dispatch", True),
    ("screens", True),
    ("report", True),
    ("help", True),
    ("scan", True),
    ("app", True),
]

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT_INCLUDE = re.compile(r"^\s*#\s*include\s*<Q")
SOURCE_SUFFIXES = {".h", ".cpp"}


def layer_of(path, ranks):
    """The longest layer folder that holds `path` (a path relative to the root)."""
    best = None
    for folder in ranks:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root):
    ranks = {folder: rank for rank, (folder, _) in enumerate(LAYERS)}
    plain = {folder for folder, qt in LAYERS if not qt}
    faults = []
    for folder, _ in LAYERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES:
                continue
            relative = source.relative_to(root).as_posix()
            own = layer_of(relative, ranks)
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                where = f"{relative}:{number}"
                if own in plain and QT_INCLUDE.match(line):
                    faults.append(f"{where}: the plain-C++ layer {own} includes Qt")
                match = PROJECT_INCLUDE.match(line)
                if not match:
                    continue
                target = layer_of(match.group(1), ranks)
                if target is None:
                    faults.append(f"{where}: {match.group(1)} is in no layer folder")
                elif ranks[target] > ranks[own]:
                    faults.append(f"{where}: {own} includes {match.group(1)} of the higher layer {target}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    print(f"layers: {len(LAYERS)} folders, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())

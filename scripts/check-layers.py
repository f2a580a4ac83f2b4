#!/usr/bin/env python3
"""Checks that the source folders include each other one way only.

The layers, lowest first. A file may include headers of its own folder and of the folders in
the layers below it, never of a layer above: so the include graph between folders has no
circle, and the layers can be read off the includes alone.

    store, platform      settings, records, pictures on disk; the desktop behind its interfaces
    almanac              sun times, festivals, sounds
    string               the string's model: rope, nails, photos, gesture, scene clock, step
    cards                card layout, rendering, fonts and the cache of rendered cards
    scene                drawing the string from a const view of its model
    interaction          handlers that act on the model for the view (pointer, lift, drops…)
    string/view          the widget that composes the model, the scene and the handlers
    windows              the program's other windows
    app                  start-up, the frame clock, the tray menu

It also checks that the string's widget is defined in one place: no file outside src/string
defines a `StringView::` member.

Exit status 1 and one line per offending include or definition when a rule is broken.
"""
import pathlib
import re
import sys

LAYERS = [
    ["store", "platform"],
    ["almanac"],
    ["string"],
    ["cards"],
    ["scene"],
    ["interaction"],
    ["string/view"],
    ["windows"],
    ["app"],
]
RANK = {folder: rank for rank, group in enumerate(LAYERS) for folder in group}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A member definition starts a line: a return type (or nothing, for a constructor) and then
# StringView::name( ... ; uses like &StringView::frameWanted inside a call are not definitions.
VIEW_DEFINITION = re.compile(r"^[\w:<>&*\s]*\bStringView::~?\w+\s*\(", re.M)


def folder_of(path: str) -> str | None:
    """The layer folder a path inside src/ belongs to (the deepest one listed)."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:depth])
        if candidate in RANK:
            return candidate
    return None


def main() -> int:
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    problems = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in {".h", ".cpp"}:
            continue
        rel = file.relative_to(src).as_posix()
        own = folder_of(rel)
        if own is None:
            problems.append(f"{rel}: in no layer (add its folder to scripts/check-layers.py)")
            continue
        text = file.read_text(encoding="utf-8")
        if not rel.startswith("string/") and file.suffix == ".cpp" and VIEW_DEFINITION.search(text):
            problems.append(f"{rel}: defines a StringView member outside src/string")
        for included in INCLUDE.findall(text):
            theirs = folder_of(included)
            if theirs is None or theirs == own:
                continue
            if RANK[theirs] > RANK[own] or (RANK[theirs] == RANK[own]):
                problems.append(f"{rel}: includes {included} ({own} may not depend on {theirs})")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

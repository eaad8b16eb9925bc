#!/usr/bin/env python3
"""Checks the layering of the source tree's includes.

Layers, lowest first: engine < framework < content < luahost < panels < promotion
< kit < app. A folder includes only its own layer and those below. engine/
sub-folders may include each other, except that engine/core includes no other
engine folder and no Lua header, so the core stays usable without a script runtime,
and engine/render includes nothing of engine/ui, which draws through it (the render
device knows no UI class).

Usage: check_layering.py [ROOT]   (ROOT defaults to the tree this script is in)
Prints one line per violation as FILE:LINE: ... and exits 1 when there is any.
"""

import os
import re
import sys

LAYERS = ["engine", "framework", "content", "luahost", "panels", "promotion", "kit", "app"]
RANK = {name: rank for rank, name in enumerate(LAYERS)}
LUA_HEADERS = {"lua.hpp", "lua.h", "lauxlib.h", "lualib.h", "luaconf.h"}
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def sources(root):
    """Every source file of the layers that exist, as paths relative to root, sorted."""
    found = []
    for layer in LAYERS:
        top = os.path.join(root, layer)
        for folder, subfolders, files in os.walk(top):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def resolve(root, source, quoted, included):
    """The included file relative to root: beside the including file when it is there,
    else from the root (the tree's include directory)."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(source), included))
        if os.path.isfile(os.path.join(root, beside)):
            return beside
    return os.path.normpath(included)


def parts(path):
    return path.replace("\\", "/").split("/")


def violation(source, target, included):
    """Why source may not include target (a path relative to root), or None."""
    src, dst = parts(source), parts(target)
    if src[:2] == ["engine", "core"]:
        if os.path.basename(included) in LUA_HEADERS or dst[:2] == ["engine", "lua"]:
            return "engine/core includes the Lua header " + included
        if dst[0] == "engine" and len(dst) > 2 and dst[1] != "core":
            return "engine/core includes " + included + " from another engine folder (engine/" + dst[1] + ")"
    if src[:2] == ["engine", "render"] and dst[:2] == ["engine", "ui"]:
        return "engine/render includes " + included + " from engine/ui, which draws through it"
    if dst[0] in RANK and len(dst) > 1 and RANK[dst[0]] > RANK[src[0]]:
        return src[0] + " includes " + included + " from " + dst[0] + ", a layer above it"
    return None


def check(root):
    """All violations under root as 'file:line: why' lines, and the count of includes read."""
    found, includes = [], 0
    for source in sources(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                includes += 1
                quoted, included = match.group(1) == '"', match.group(2).strip()
                why = violation(source, resolve(root, source, quoted, included), included)
                if why:
                    found.append(source + ":" + str(number) + ": " + why)
    return found, includes


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    if not os.path.isdir(os.path.join(root, "engine")):
        print("check_layering: no engine/ folder under " + root, file=sys.stderr)
        return 2
    found, includes = check(root)
    for line in found:
        print(line)
    if found:
        print(str(len(found)) + " layering violation(s) in " + str(includes) + " includes", file=sys.stderr)
        return 1
    print("layering: " + str(includes) + " includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

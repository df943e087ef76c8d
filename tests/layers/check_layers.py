#!/usr/bin/env python3
"""Checks the rule of which folder may include which (ARCHITECTURE.md).

    tests/layers/check_layers.py BUILD_DIR

- The logic folders include only each other, system/ and the decoder
  library's C header, and of the angle-bracket headers only the C++ standard
  library's; system/ includes only itself and the standard library.
- A platform folder includes system/ and other platform folders, never logic
  or app/.
- Every platform folder is one library target.
- In the build, no file of the logic folders or of system/ is compiled with
  an include path outside the project (no toolkit's headers can be reached).

Tests and their fakes beside the logic may use a real platform object, so
they are held to the last rule only. Prints every breach and exits 1 when
there is one.
"""

import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "src")
LOGIC = ("startup", "content", "web", "music", "user_settings", "display_properties")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def is_test_file(name):
    return name.endswith("Test.cpp") or name.startswith("Fake") or name.endswith(("Fakes.h", "Fixture.h"))


def is_standard_library(header):
    # The C++ standard library's headers have neither a folder nor ".h".
    return "/" not in header and "." not in header


def breaches_of(path, folder):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for kind, header in INCLUDE.findall(text):
        top = header.split("/", 1)[0]
        if folder in LOGIC:
            allowed = (kind == "<" and is_standard_library(header)) or (
                kind == '"' and (top in LOGIC or top == "system" or header == "mpegdll/mpegdll.h"))
        elif folder == "system":
            allowed = (kind == "<" and is_standard_library(header)) or (kind == '"' and top == "system")
        elif folder == "platform":
            allowed = kind == "<" or top in ("system", "platform") or header == "ModuleBoundaryVersion.h"
        else:
            allowed = True
        if not allowed:
            yield f"{os.path.relpath(path, ROOT)} includes {header}"


def source_breaches():
    for folder in LOGIC + ("system", "platform"):
        for dirpath, _, files in os.walk(os.path.join(SRC, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")) and not is_test_file(name):
                    yield from breaches_of(os.path.join(dirpath, name), folder)


def platform_target_breaches():
    platform = os.path.join(SRC, "platform")
    for folder in sorted(os.listdir(platform)):
        lists = os.path.join(platform, folder, "CMakeLists.txt")
        if not os.path.isfile(lists):
            continue
        with open(lists, encoding="utf-8") as f:
            libraries = re.findall(r"^\s*add_library\(", f.read(), re.MULTILINE)
        if len(libraries) != 1:
            yield f"src/platform/{folder} makes {len(libraries)} library targets, not one"


def include_path_breaches(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    inside = (ROOT + os.sep, os.path.abspath(build) + os.sep)
    for entry in commands:
        source = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(source, SRC)
        if relative.split(os.sep, 1)[0] not in LOGIC + ("system",):
            continue
        words = entry["command"].split()
        for i, word in enumerate(words):
            path = None
            if word in ("-I", "-isystem") and i + 1 < len(words):
                path = words[i + 1]
            elif word.startswith("-I") and len(word) > 2:
                path = word[2:]
            elif word.startswith("-isystem") and len(word) > 8:
                path = word[8:]
            if path and not os.path.abspath(os.path.join(entry["directory"], path)).startswith(inside):
                yield f"src/{relative} is compiled with the include path {path}"


def main():
    breaches = list(source_breaches()) + list(platform_target_breaches()) + list(include_path_breaches(sys.argv[1]))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())

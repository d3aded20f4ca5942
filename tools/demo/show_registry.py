#!/usr/bin/env python3
"""Prints registry keys and their values from a stopped Wine prefix's .reg files.

    show_registry.py PREFIX 'HKLM\\Software\\Key' 'HKCU\\Software\\Key' ...

HKLM keys come from system.reg, HKCU keys from user.reg. Wine writes names and strings with
\\xNNNN escapes for characters outside ASCII; they are shown decoded.
"""
import re
import sys

HIVES = {"HKLM": "system.reg", "HKCU": "user.reg"}


def unescape(text):
    text = re.sub(r"\\x([0-9a-fA-F]{1,4})", lambda m: chr(int(m.group(1), 16)), text)
    return text.replace('\\"', '"').replace("\\\\", "\\")


def sections(path):
    """Yields (key, [value lines]) for every section of a Wine .reg file."""
    key, lines = None, []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            match = re.match(r"^\[(.*)\] \d+", line)
            if match:
                if key is not None:
                    yield key, lines
                key, lines = unescape(match.group(1)), []
            elif key is not None and line and not line.startswith("#"):
                lines.append(line)
    if key is not None:
        yield key, lines


def main():
    prefix, wanted = sys.argv[1], sys.argv[2:]
    for name in wanted:
        hive, _, key = name.partition("\\")
        found = [v for k, v in sections("%s/%s" % (prefix, HIVES[hive])) if k.lower() == key.lower()]
        print(name + ("" if found else "  (missing)"))
        for value in (found[0] if found else []):
            print("    " + unescape(value))


if __name__ == "__main__":
    main()

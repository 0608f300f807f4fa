#!/usr/bin/env python3
"""Every text the program looks up has a non-empty value in every string file it ships.

string_files_test.py SOURCE-TOP: the keys come from the sources (string_keys.py); the shipped
files are res/config.*.ini. A key is matched as the program matches it: without regard to case
and blanks around it. Each missing key is named, with the file.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import string_keys  # noqa: E402


def values(path):
    """The [String] section of an INI file, keys folded to lower case, as the program reads it."""
    found, in_section = {}, False
    for line in path.read_text(encoding="utf-8-sig").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            in_section = line[1:line.find("]")].strip().lower() == "string"
            continue
        key, equals, value = line.partition("=")
        if in_section and equals:
            found.setdefault(key.strip().lower(), value.strip())
    return found


def main():
    top = pathlib.Path(sys.argv[1])
    keys = string_keys.keys(top)
    files = sorted((top / "res").glob("config.*.ini"))
    if len(files) < 2:
        print(f"expected the English and Chinese string files, found {files}")
        return 1
    failures = 0
    for path in files:
        given = values(path)
        for key in sorted(keys):
            if not given.get(key.strip().lower()):
                print(f"{path.name}: no text for {key!r}")
                failures += 1
    print(f"{len(keys)} keys, {len(files)} files, {failures} missing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every English text the program looks up in its string files, read from its sources.

A key is looked up where the sources pass a literal to LookupText, Translated or SetStatus, where
they mark a literal that is looked up later with TextKey, and in the dialog templates (the texts
of buttons, check boxes, labels and group boxes, and the dialogs' captions), which every page
passes through the string file when it is made.
"""
import pathlib
import re
import sys

LOOKUP_CALLS = re.compile(r"\b(?:LookupText|Translated|SetStatus|TextKey)\s*\(")
LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
TEMPLATE_CONTROL = re.compile(
    r"\{\s*\d+\s*,\s*K::(PushButton|CheckBox|RadioButton|StaticText|GroupBox)\s*,\s*"
    r'((?:"(?:[^"\\]|\\.)*"\s*)+),', re.S)
TEMPLATE_CAPTION = re.compile(r'DialogTemplate\{\s*\d+(?:\s*,\s*[^,]+){4}\s*,\s*"((?:[^"\\]|\\.)*)"')
SOURCE_DIRS = ["app", "pages", "discovery", "configure", "controls", "platform"]


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r", "t": "\t"}.get(m[1], m[1]), text)


def joined_literals(text):
    """The string literals in text, adjacent ones joined as the compiler joins them."""
    keys, current, end = [], None, None
    for match in LITERAL.finditer(text):
        if current is not None and text[end:match.start()].strip() == "":
            current += unescape(match[1])
        else:
            if current is not None:
                keys.append(current)
            current = unescape(match[1])
        end = match.end()
    if current is not None:
        keys.append(current)
    return keys


def call_arguments(source, start):
    """The text between the parenthesis opened just before start and its partner."""
    depth, i = 1, start
    while i < len(source) and depth:
        c = source[i]
        if c == '"':
            i += 1
            while source[i] != '"':
                i += 2 if source[i] == "\\" else 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return source[start:i - 1]


def keys(top):
    found = set()
    for folder in SOURCE_DIRS:
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            source = path.read_text(encoding="utf-8")
            for call in LOOKUP_CALLS.finditer(source):
                found.update(joined_literals(call_arguments(source, call.end())))
    templates = (top / "res" / "dialog_templates.cpp").read_text(encoding="utf-8")
    for control in TEMPLATE_CONTROL.finditer(templates):
        found.update(joined_literals(control[2]))
    found.update(unescape(caption) for caption in TEMPLATE_CAPTION.findall(templates))
    found.discard("")
    return found


if __name__ == "__main__":
    for key in sorted(keys(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "."))):
        print(repr(key))

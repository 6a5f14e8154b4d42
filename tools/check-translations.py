#!/usr/bin/env python3
"""Checks the skin's language files against what uses them.

    check-translations.py ROOT

ROOT holds skin/ (language/ and the layouts), src/ and DefaultData/. Every
language named in DefaultData/Language.config is its file plus the companions
beside it (lan_en.xml, lan_en_mouse.xml, ...). The check fails, one line per
fault, when
  - a language lacks a key that another language's file of the same name has,
    or has a key twice;
  - the skin (textkey, a resource text's text, tooltip and tipvalue, a menu's
    text) or a GetText("...") lookup in the code names a key a language lacks;
  - a key is used by nothing: neither the skin (any attribute) nor a string in
    the code or the default data names it, nor two strings joined
    ("no_device_title" + "_receiver"), a string and a number ("message_text_"
    + 5) or a key-shaped "%1" format ("status_text_%1").
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
LOOKUP = re.compile(r'GetText\(\s*(?:QStringLiteral|QLatin1String|QString::fromLatin1)\(\s*"([^"]+)"\s*\)')
KEY_FORMAT = re.compile(r"[A-Za-z][A-Za-z0-9_]{2,}%1[A-Za-z0-9_%2]*")
TRUE = {"true", "1"}


def read_keys(path, faults):
    keys = {}
    for text in ET.parse(path).getroot().iter("Text"):
        key = text.get("key")
        if not key:
            continue
        if key in keys:
            faults.append(f'{os.path.basename(path)}: key "{key}" twice')
        keys[key] = text.get("value", text.text or "")
    return keys


def languages(root):
    """{language file: {companion suffix: path}} for every listed language."""
    folder = os.path.join(root, "skin", "language")
    with open(os.path.join(root, "DefaultData", "Language.config"), encoding="utf-8") as f:
        listed = [e["Language_file"] for e in json.load(f)["Language"]]
    result = {}
    for base in listed:
        stem = os.path.splitext(base)[0]
        files = {"": os.path.join(folder, base)}
        for name in sorted(os.listdir(folder)):
            if name.startswith(stem + "_") and name.endswith(".xml"):
                files[name[len(stem):]] = os.path.join(folder, name)
        result[base] = files
    return result


def skin_references(root):
    """Keys the layouts and menus name, with where; every attribute value."""
    refs, values = [], set()
    for folder, _, names in os.walk(os.path.join(root, "skin")):
        if os.path.basename(folder) == "language":
            continue
        for name in sorted(names):
            if not name.endswith(".xml"):
                continue
            path = os.path.join(folder, name)
            where = os.path.relpath(path, root)
            with open(path, encoding="utf-8") as f:
                raw = f.read()
            # Styles carry attributes inside an attribute's value.
            for key in re.findall(r'textkey="([^"]+)"', raw.replace("&quot;", '"')):
                refs.append((key, where))
            for e in ET.fromstring(raw).iter():
                resource = "textkey" in e.attrib or e.get("resourcetext", "").lower() in TRUE
                if e.tag == "MenuElement" and e.get("text"):
                    refs.append((e.get("text"), where))
                if resource and e.get("text") and "textkey" not in e.attrib:
                    refs.append((e.get("text"), where))
                for attribute in ("tooltip", "tipvalue"):
                    if resource and e.get(attribute):
                        refs.append((e.get(attribute), where))
                # Code may look a text up by a control's name or data.
                values.update(e.attrib.values())
    return refs, values


def code_strings(root):
    """Every string literal of the code and every string of the default data; the
    code's direct lookups with where."""
    strings, lookups = set(), []
    for folder, _, names in os.walk(os.path.join(root, "src")):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            strings.update(STRING.findall(text))
            lookups += [(k, os.path.relpath(path, root)) for k in LOOKUP.findall(text)]
    data = os.path.join(root, "DefaultData")
    for name in sorted(os.listdir(data)):
        if name.lower().endswith((".json", ".config")):
            with open(os.path.join(data, name), encoding="utf-8", errors="replace") as f:
                strings.update(STRING.findall(f.read()))
    return strings, lookups


def used_by_code(key, strings, formats):
    if key in strings:
        return True
    for i in range(1, len(key)):
        head, tail = key[:i], key[i:]
        if head in strings and (tail in strings or tail.isdigit()):
            return True
    return any(f.fullmatch(key) for f in formats)


def check(root):
    faults = []
    langs = languages(root)
    keys = {}  # language -> suffix -> {key: text}
    for base, files in langs.items():
        keys[base] = {s: read_keys(p, faults) for s, p in files.items()}
    # Every language has the files and keys of every other, file by file.
    suffixes = sorted({s for files in langs.values() for s in files})
    for suffix in suffixes:
        union = set()
        for base in langs:
            union |= set(keys[base].get(suffix, {}))
        for base, files in langs.items():
            name = os.path.splitext(base)[0] + suffix + (".xml" if suffix else "")
            if suffix and suffix not in files:
                faults.append(f"{os.path.splitext(base)[0]}{suffix}: missing file")
                continue
            name = os.path.basename(files[suffix])
            for key in sorted(union - set(keys[base][suffix])):
                faults.append(f'{name}: missing key "{key}"')
            for key, text in sorted(keys[base][suffix].items()):
                if not text.strip():
                    faults.append(f'{name}: key "{key}" has no text')
    every = {base: {k for s in keys[base].values() for k in s} for base in langs}
    defined = set().union(*every.values()) if every else set()

    refs, values = skin_references(root)
    strings, lookups = code_strings(root)
    strings |= values
    for key, where in sorted(set(refs + lookups)):
        for base in langs:
            if key not in every[base]:
                faults.append(f'{where}: key "{key}" is not in {base} or its companions')
    named = {k for k, _ in refs}
    # Only a key-shaped format: "%1" alone or in a sentence would match anything.
    formats = [re.compile(re.escape(s).replace(r"%1", ".+").replace(r"%2", ".+"))
               for s in strings if KEY_FORMAT.fullmatch(s)]
    for key in sorted(defined):
        if key not in named and not used_by_code(key, strings, formats):
            owners = sorted(os.path.basename(p) for base in langs
                            for s, p in langs[base].items() if key in keys[base][s])
            faults.append(f'{", ".join(owners)}: key "{key}" is used by nothing')
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in the language files")
        return 1
    print("language files complete")
    return 0


if __name__ == "__main__":
    sys.exit(main())

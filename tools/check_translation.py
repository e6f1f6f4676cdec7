#!/usr/bin/env python3
"""Lists, for a pair of translation files (tr_i_en.ini, tr_m_en.ini), the keys
the program reads that a file lacks and the keys of a file the program does not
know. The known keys come from data/translations/keys.txt, which the test suite
keeps equal to what the program's windows and message table register.

    python3 tools/check_translation.py tr_i_en.ini tr_m_en.ini
    python3 tools/check_translation.py --keys other/keys.txt tr_i_en.ini tr_m_en.ini

Exit status 0 when both files hold exactly the known keys, 1 otherwise, 2 when
a file cannot be read."""

import argparse
import os
import sys

DEFAULT_KEYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "translations", "keys.txt")


def decode(data):
    """UTF-8 when the bytes are valid UTF-8, code page 1250 otherwise (as the program reads)."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1250", errors="replace")


def ini_keys(path):
    """{(section lower, key lower): (section, key)} of the INI file, read by the program's rules."""
    with open(path, "rb") as f:
        text = decode(f.read())
    keys = {}
    section = ""
    for raw in text.split("\n"):
        line = raw.rstrip("\r").strip(" \t")
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            close = line.rfind("]")
            if close > 0:
                section = line[1:close].strip(" \t")
                continue
        eq = line.find("=")
        if eq <= 0:
            continue
        key = line[:eq].strip(" \t")
        keys.setdefault((section.lower(), key.lower()), (section, key))
    return keys


def known_keys(path):
    """{file name: {(section lower, key lower): (section, key)}} from the key list."""
    known = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            file_name, section, key = line.split("\t")
            known.setdefault(file_name, {})[(section.lower(), key.lower())] = (section, key)
    return known


def compare(label, known, present):
    problems = []
    for k in sorted(set(known) - set(present), key=lambda k: known[k]):
        problems.append("%s: missing [%s] %s" % ((label,) + known[k]))
    for k in sorted(set(present) - set(known), key=lambda k: present[k]):
        problems.append("%s: unknown [%s] %s" % ((label,) + present[k]))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--keys", default=DEFAULT_KEYS, help="the program's key list (data/translations/keys.txt)")
    parser.add_argument("interface_file", help="the interface texts, tr_i_en.ini")
    parser.add_argument("message_file", help="the message table, tr_m_en.ini")
    args = parser.parse_args(argv)
    try:
        known = known_keys(args.keys)
        pairs = [("tr_i_en.ini", args.interface_file), ("tr_m_en.ini", args.message_file)]
        problems = []
        for name, path in pairs:
            problems += compare(path, known.get(name, {}), ini_keys(path))
    except OSError as e:
        print("cannot read %s: %s" % (e.filename, e.strerror), file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    if not problems:
        print("%d interface keys and %d message keys, none missing, none unknown"
              % (len(known.get("tr_i_en.ini", {})), len(known.get("tr_m_en.ini", {}))))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

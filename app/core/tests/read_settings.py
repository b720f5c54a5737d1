#!/usr/bin/env python3
"""Independent reader of the settings file: UTF-16 with BOM, CR LF, INI layout.
Prints section<TAB>key<TAB>value per entry, so a test can compare."""
import codecs
import configparser
import sys

raw = open(sys.argv[1], "rb").read()
assert raw.startswith(codecs.BOM_UTF16_LE), "no UTF-16LE byte-order mark"
text = raw[2:].decode("utf-16-le")
assert "\n" not in text.replace("\r\n", ""), "a line end that is not CR LF"
parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None, strict=True)
parser.optionxform = str  # names are case-sensitive
parser.read_string(text)
out = sys.stdout.buffer
for section in parser.sections():
    for key, value in parser.items(section):
        out.write(f"{section}\t{key}\t{value}\n".encode("utf-8"))

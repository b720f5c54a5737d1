#!/usr/bin/env python3
"""Reads every hourly log file of a folder with Python's csv module and
prints one line per entry: file, then the six fields joined by TAB.
Fails when a file does not start with the header or a row has not six
fields; with --others, such a row is printed as "!", the file and its
number of fields instead.  With --digest, a value longer than 64
characters is printed as "sha1:" and the SHA-1 of its UTF-8 text."""
import csv
import glob
import hashlib
import os
import sys

# Entries may be far longer than csv's default field limit.
csv.field_size_limit(sys.maxsize)

HEADER = ["Date", "Time", "Event", "Source", "Description", "Value"]

others = "--others" in sys.argv[1:]
digest = "--digest" in sys.argv[1:]
folder = [a for a in sys.argv[1:] if not a.startswith("--")][0]
for path in sorted(glob.glob(os.path.join(folder, "EVENT-*.CSV"))):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0] != HEADER:
        sys.exit(f"{path}: bad header {rows[:1]}")
    for row in rows[1:]:
        if len(row) != 6 and others:
            print(f"!\t{os.path.basename(path)}\t{len(row)}")
            continue
        if len(row) != 6:
            sys.exit(f"{path}: row with {len(row)} fields: {row}")
        if digest and len(row[5]) > 64:
            row[5] = "sha1:" + hashlib.sha1(row[5].encode("utf-8")).hexdigest()
        print(os.path.basename(path) + "\t" + "\t".join(row))

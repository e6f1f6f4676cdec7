#!/usr/bin/env python3
"""The weighing report's filter and sums done plainly, as the peer the report
benchmark is timed against: month files yyyyMM.txt of a data folder (code page
1250, CR LF, tab-separated), the final weighing's date within the range, the
client's name containing the given text (any case), and the sums of the
masses and the gross value.

report_peer.py FOLDER FROM TO CLIENT  ->  "rows net_sum gross_sum"
"""
import os
import sys

folder, first, last, client = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].upper()
rows, sums = 0, [0.0, 0.0, 0.0, 0.0]
for name in sorted(os.listdir(folder)):
    if len(name) != 10 or not name.endswith(".txt") or not name[:6].isdigit():
        continue
    if not (first[:4] + first[5:7] <= name[:6] <= last[:4] + last[5:7]):
        continue
    with open(os.path.join(folder, name), encoding="cp1250", newline="\r\n") as f:
        for line in f:
            f_ = line.rstrip("\r\n").split("\t")
            if len(f_) < 21 or not (first <= f_[8][:10] <= last) or client not in f_[5].upper():
                continue
            rows += 1
            for i, k in enumerate((9, 10, 11, 20)):
                sums[i] += float(f_[k] or 0)
print(rows, sums[2], sums[3])

#!/usr/bin/env python3
"""Counts the forms of an EDIF file by keyword with no knowledge of EDIF
beyond its lexical rules (parentheses, strings, words): prints one line
"form <keyword> <count>" per keyword (in lower case) and one line
"cellref <name> <count>" per cell name that instance forms name through
(viewRef <view> (cellRef <name> ...))."""
import re
import sys
from collections import Counter

TOKEN = re.compile(r'"[^"]*"|\(|\)|[^\s()"]+')


def main(path):
    forms, cellrefs = Counter(), Counter()
    open_forms = []  # [keyword, atoms seen, inside an instance] of every open form
    after_paren = False
    for tok in TOKEN.findall(open(path, encoding="latin-1").read()):
        if tok == "(":
            after_paren = True
        elif tok == ")":
            open_forms.pop()
        elif after_paren:
            after_paren = False
            key = tok.lower()
            forms[key] += 1
            inside = key == "instance" or bool(open_forms and open_forms[-1][2])
            open_forms.append([key, 0, inside])
        elif open_forms:
            form = open_forms[-1]
            if (form[0] == "cellref" and form[1] == 0 and form[2] and len(open_forms) > 1
                    and open_forms[-2][0] == "viewref"):
                cellrefs[tok] += 1
            form[1] += 1
    for key in sorted(forms):
        print("form", key, forms[key])
    for name in sorted(cellrefs):
        print("cellref", name, cellrefs[name])


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""icparse_html's token stream against python3's html.parser on a table of
pages: tag, closing mark, parameters and text, after the renderer's rules
(tag names upper case, text before any tag a closing P, braces written
&#123; and &#125;).  Usage: html_parser_check.py <html_tokens program> <pages folder>..."""
import html.parser
import json
import os
import re
import subprocess
import sys

ATTRIBUTE = re.compile(r"""([^\s=]+)(?:\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+))?""")


def attributes(text):
    """name=value pairs of a parameter text, values unquoted."""
    pairs = []
    for name, value in ATTRIBUTE.findall(text.rstrip("/").strip()):
        if value[:1] in "\"'":
            value = value[1:-1]
        pairs.append((name.lower(), value))
    return pairs


def braces(text):
    return text.replace("{", "&#123;").replace("}", "&#125;")


class Reference(html.parser.HTMLParser):
    """The page as tokens of the renderer: each tag with the text after it."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.tokens = []

    def tag(self, name, closing, attrs):
        self.tokens.append([name.upper(), closing, [(n, v or "") for n, v in attrs], ""])

    def handle_starttag(self, tag, attrs):
        self.tag(tag, "", attrs)

    def handle_endtag(self, tag):
        self.tag(tag, "/", [])

    def handle_decl(self, decl):
        word, _, rest = decl.partition(" ")
        self.tokens.append(["!" + word.upper(), "", attributes(rest), ""])

    def handle_startendtag(self, tag, attrs):
        self.tag(tag, "", attrs)

    def text(self, data):
        if not self.tokens:
            self.tokens.append(["P", "/", [], ""])
        self.tokens[-1][3] += data

    def handle_data(self, data):
        self.text(data)

    def handle_entityref(self, name):
        self.text("&%s;" % name)

    def handle_charref(self, name):
        self.text("&#%s;" % name)


def reference(page):
    parser = Reference()
    parser.feed(page)
    parser.close()
    return [[t[0], t[1], t[2], braces(t[3])] for t in parser.tokens]


def ours(program, path):
    run = subprocess.run([program, path], capture_output=True, text=True, check=True)
    tokens = []
    for line in run.stdout.splitlines():
        if not line.startswith("["):
            continue  # the heap's status line
        name, closing, params, text = json.loads(line)
        tokens.append([name.upper(), closing, attributes(params), text])
    return tokens


def main():
    program = sys.argv[1]
    problems = 0
    pages = sorted(os.path.join(folder, p) for folder in sys.argv[2:] for p in os.listdir(folder) if p.endswith(".html"))
    for path in pages:
        name = os.path.basename(path)
        with open(path, encoding="utf-8") as f:
            expected = reference(f.read())
        got = ours(program, path)
        if got != expected:
            problems += 1
            print("%s differs:" % name)
            for i in range(max(len(got), len(expected))):
                a = got[i] if i < len(got) else None
                b = expected[i] if i < len(expected) else None
                if a != b:
                    print("  token %d: icparse_html %r\n            html.parser %r" % (i, a, b))
                    break
    print("%d pages, %d differ" % (len(pages), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

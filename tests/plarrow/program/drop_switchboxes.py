#!/usr/bin/env python3
"""Takes the switchboxes out of a routed DEF the translator wrote from the
global router's hand-off: the components of the switchbox cells "SBOX:R<n>"
and the nets "<net>:<n>" bound to their pins (the routing came back under
the whole nets), so that the outside judges see the design alone.

    drop_switchboxes.py ROUTED_DEF     (rewritten in place)
"""
import re
import sys


def drop(text, section, keep):
    """The section's items kept where keep(words of the item), recounted."""
    a = text.find("\n" + section + " ")
    if a < 0:
        return text
    b = text.index("\nEND " + section, a)
    head, body = text[a:b].split(";", 1)
    items = [i for i in re.split(r"(?=\n\s*- )", body) if i.strip()]
    kept = [i for i in items if keep(i.split())]
    return text[:a] + "\n%s %d ;" % (section, len(kept)) + "".join(kept) + text[b:]


path = sys.argv[1]
text = open(path).read()
text = drop(text, "COMPONENTS", lambda w: not w[2].startswith("SBOX:"))
for section in ("SPECIALNETS", "NETS"):
    text = drop(text, section, lambda w: ":" not in w[1])
open(path, "w").write(text)

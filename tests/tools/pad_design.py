#!/usr/bin/env python3
"""A pad design made of a placed DEF: one pad per IO pin.

    pad_design.py in.def out.def out_pads.lef

The LEF holds the pad macro PADCELL (CLASS PAD, 20 x 40 microns, one pin P
on metal1 at its inner edge).  The DEF keeps the design, drops its PINS and
gives every IO net a pad instance pad_<pin> in place of the pin; the pads
are placed at the origin, for the pad placer to move.
"""
import re
import sys

LEF = """VERSION 5.7 ;
BUSBITCHARS "[]" ;
DIVIDERCHAR "/" ;
MACRO PADCELL
  CLASS PAD ;
  ORIGIN 0 0 ;
  SIZE 20 BY 40 ;
  SYMMETRY X Y R90 ;
  PIN P
    DIRECTION INOUT ;
    USE SIGNAL ;
    PORT
      LAYER metal1 ;
        RECT 9 38 11 40 ;
    END
  END P
END PADCELL
END LIBRARY
"""


def pad_name(pin):
    return "pad_" + re.sub(r"[^A-Za-z0-9_]", "_", pin)


def main(src, out_def, out_lef):
    text = open(src).read()
    pins = re.findall(r"^\s*- (\S+) \+ NET (\S+)", text[text.index("\nPINS"):text.index("END PINS")], re.M)
    # The pins go; their nets reach the pads instead.
    text = text[:text.index("\nPINS")] + text[text.index("END PINS") + len("END PINS"):]
    for pin, _ in pins:
        text = text.replace("( PIN %s )" % pin, "( %s P )" % pad_name(pin))
    count = int(re.search(r"COMPONENTS (\d+) ;", text).group(1))
    pads = "".join("    - %s PADCELL + PLACED ( 0 0 ) N ;\n" % pad_name(pin) for pin, _ in pins)
    text = text.replace("COMPONENTS %d ;" % count, "COMPONENTS %d ;" % (count + len(pins)))
    text = text.replace("END COMPONENTS", pads + "END COMPONENTS")
    open(out_def, "w").write(text)
    open(out_lef, "w").write(LEF)
    print(len(pins))


if __name__ == "__main__":
    main(*sys.argv[1:4])

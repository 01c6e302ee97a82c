#!/usr/bin/env python3
"""What a Liberty file says, checked against what the translator keeps.

    liberty_facts.py pins LIBERTY NATIVE_LIB
        Every pin of every cell of the Liberty file that the native library
        (written by icwrite_lib) holds: its direction, its capacitance (the
        file's number times its capacitance unit) and its function, whose
        truth table must equal the Liberty text's.  Prints one line per
        mismatch and "PINS checked n mismatches n".

    liberty_facts.py tables LIBERTY VERILOG TOP
        A Tcl script for the translator: for one instance of every cell the
        module TOP uses and every delay arc of it, icsta matrix SIZE, INDEX1,
        INDEX2 and VALUE of the cell_rise, cell_fall, rise_transition and
        fall_transition tables, compared with the file's numbers in the
        database's units to four significant digits; the script prints one
        "MISMATCH" line per difference and "TABLES checked n".
"""
import gzip
import itertools
import re
import sys


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        return f.read()


def strip_comments(text):
    return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)


class Group:
    def __init__(self, kind, args):
        self.kind, self.args, self.attrs, self.groups = kind, args, {}, []


def parse(text):
    """Groups and attributes of a Liberty text: simple attributes as
    'name : value ;', complex ones as 'name ( values ) ;'."""
    text = strip_comments(text).replace("\\\n", " ")
    token = re.compile(r'\s*(?:("(?:[^"\\]|\\.)*")|([{}();:,])|([^\s{}();:,"]+))')
    tokens = []
    for m in token.finditer(text):
        if m.group(1) is not None:
            tokens.append(("q", m.group(1)[1:-1]))
        elif m.group(2) is not None:
            tokens.append(("c", m.group(2)))
        elif m.group(3) is not None:
            tokens.append(("w", m.group(3)))
    pos = 0

    def statement(parent):
        nonlocal pos
        name = tokens[pos][1]
        pos += 1
        if tokens[pos] == ("c", ":"):
            pos += 1
            value = []
            while tokens[pos] not in (("c", ";"), ("c", "}")) and not (
                    tokens[pos][0] != "c" and pos + 1 < len(tokens) and tokens[pos + 1] == ("c", ":") and value):
                value.append(tokens[pos][1])
                pos += 1
            if tokens[pos] == ("c", ";"):
                pos += 1
            parent.attrs[name] = " ".join(value)
            return
        # name ( args ) followed by { group } or ;
        assert tokens[pos] == ("c", "("), (name, tokens[pos])
        pos += 1
        args = []
        while tokens[pos] != ("c", ")"):
            if tokens[pos] != ("c", ","):
                args.append(tokens[pos][1])
            pos += 1
        pos += 1
        if pos < len(tokens) and tokens[pos] == ("c", "{"):
            pos += 1
            g = Group(name, args)
            while tokens[pos] != ("c", "}"):
                statement(g)
            pos += 1
            parent.groups.append(g)
        else:
            parent.attrs.setdefault(name, args)
        if pos < len(tokens) and tokens[pos] == ("c", ";"):
            pos += 1

    root = Group("root", [])
    while pos < len(tokens):
        statement(root)
    return root.groups[0]


def units(lib):
    time = lib.attrs.get("time_unit", "1ns").strip('"')
    m = re.match(r"([\d.]+)\s*(\w)", time)
    t = float(m.group(1)) * {"n": 1e-9, "p": 1e-12, "u": 1e-6}[m.group(2)]
    cap = lib.attrs.get("capacitive_load_unit", ["1", "pf"])
    c = float(cap[0]) * (1e-15 if cap[1].lower().startswith("f") else 1e-12)
    return t, c


# ---------------------------------------------------------------- functions

def tokens_of(expr):
    return re.findall(r"[A-Za-z0-9_\[\].]+|[!'()*&|^+]", expr)


def evaluate(expr, values):
    """A Liberty function text: ! and postfix ' negate, * & and side by side
    are AND, + | are OR, ^ is XOR; 0 and 1 are constants."""
    toks = tokens_of(expr)
    pos = 0

    def primary():
        nonlocal pos
        t = toks[pos]
        if t == "!":
            pos += 1
            v = not primary()
        elif t == "(":
            pos += 1
            v = orexpr()
            pos += 1  # ')'
        else:
            pos += 1
            v = bool(int(t)) if t in ("0", "1") else values[t]
        while pos < len(toks) and toks[pos] == "'":
            pos += 1
            v = not v
        return v

    def andexpr():
        nonlocal pos
        v = primary()
        while pos < len(toks) and toks[pos] not in ("+", "|", "^", ")"):
            if toks[pos] in ("*", "&"):
                pos += 1
            v = primary() and v
        return v

    def xorexpr():
        nonlocal pos
        v = andexpr()
        while pos < len(toks) and toks[pos] == "^":
            pos += 1
            v = v != andexpr()
        return v

    def orexpr():
        nonlocal pos
        v = xorexpr()
        while pos < len(toks) and toks[pos] in ("+", "|"):
            pos += 1
            v = xorexpr() or v
        return v

    return orexpr()


def same_truth(a, b):
    names = sorted({t for t in tokens_of(a) + tokens_of(b) if re.match(r"[A-Za-z_]", t)})
    for bits in itertools.product([False, True], repeat=len(names)):
        values = dict(zip(names, bits))
        if evaluate(a, values) != evaluate(b, values):
            return False
    return True


# ---------------------------------------------------------------- pins

def native_pins(text):
    """model -> pin -> (direction letter, capacitance or None, function or None)."""
    models, model, pin = {}, None, None
    for line in text.splitlines():
        m = re.match(r"\s*MODEL (\S+)", line)
        if m:
            model = models.setdefault(m.group(1), {})
            pin = None
            continue
        m = re.match(r"\s*PIN (\S+) (\S+)(?: CAPACITANCE (\S+))?", line)
        if m and model is not None:
            pin = m.group(1)
            model[pin] = [m.group(2), float(m.group(3)) if m.group(3) else None, None]
            continue
        m = re.match(r"\s*FUNCTION (.*)$", line)
        if m and pin:
            model[pin][2] = m.group(1).strip()
    return models


def pins_of(lib, cell):
    """(group, pin name) of each pin of a cell: the names of its pin groups,
    and the members name[i] of its bus groups (over the bits of the bus's
    type, the bus's attributes unless a pin group inside says otherwise)."""
    types = {g.args[0]: g for g in lib.groups + cell.groups if g.kind == "type"}
    for g in cell.groups:
        if g.kind == "pin":
            for name in g.args:
                yield g, name
        elif g.kind == "bus":
            t = types.get(g.attrs.get("bus_type", "").strip('"'))
            if t is None:
                continue
            a, b = int(t.attrs.get("bit_from", 0)), int(t.attrs.get("bit_to", 0))
            inner = {n: p for p in g.groups if p.kind == "pin" for n in p.args}
            for i in range(min(a, b), max(a, b) + 1):
                name = f"{g.args[0]}[{i}]"
                member = Group("pin", [name])
                member.attrs = dict(g.attrs)
                if name in inner:
                    member.attrs.update(inner[name].attrs)
                yield member, name


def check_pins(liberty, native):
    lib = parse(read_text(liberty))
    _, cap_unit = units(lib)
    models = native_pins(read_text(native))
    checked = mismatches = 0
    letter = {"input": "I", "output": "O", "inout": "B"}
    for cell in (g for g in lib.groups if g.kind == "cell"):
        name = cell.args[0]
        if name not in models:
            continue
        for pin, pname in pins_of(lib, cell):
            checked += 1
            held = models[name].get(pname)
            problems = []
            d = pin.attrs.get("direction", "").strip('"')
            if held is None:
                if d != "internal":  # an internal pin need not be in the layout
                    problems.append("missing")
            else:
                if d in letter and held[0] != letter[d]:
                    problems.append(f"direction {held[0]} for {d}")
                if "capacitance" in pin.attrs:
                    want = float(pin.attrs["capacitance"]) * cap_unit
                    if held[1] is None or abs(held[1] - want) > 5e-3 * want + 1e-21:  # written to 3 digits
                        problems.append(f"capacitance {held[1]} for {want}")
                if "function" in pin.attrs:
                    f = pin.attrs["function"].strip('"')
                    if held[2] is None or not same_truth(f, held[2]):
                        problems.append(f"function {held[2]!r} for {f!r}")
            if held is None and not problems:
                checked -= 1
            if problems:
                mismatches += 1
                print(f"PIN {name} {pname}: " + "; ".join(problems))
    print(f"PINS checked {checked} mismatches {mismatches}")


# ---------------------------------------------------------------- tables

def numbers(text):
    return [float(x) for x in re.split(r"[\s,]+", text.strip()) if x]


def top_instances(verilog, top):
    text = read_text(verilog)
    body = re.search(r"\nmodule " + re.escape(top) + r"\b.*?\nendmodule", text, re.S).group(0)
    found = {}
    for m in re.finditer(r"\n\s*(sg13g2_\w+|\w+)\s+(\\\S+|\w+)\s*\(", body):
        found.setdefault(m.group(1), m.group(2).lstrip("\\"))
    return found


def tcl_word(text):
    return "{" + text + "}"


def tables(liberty, verilog, top):
    lib = parse(read_text(liberty))
    t_unit, c_unit = units(lib)
    templates = {g.args[0]: g for g in lib.groups if g.kind == "lu_table_template"}
    insts = top_instances(verilog, top)
    out = ["set checked 0",
           "proc near {got want} { expr {abs($got - $want) <= 5e-4 * abs($want) + 1e-30} }",
           "proc check {what got want} {",
           "  incr ::checked",
           "  if {[llength $got] != [llength $want]} { puts \"MISMATCH $what: $got for $want\"; return }",
           "  foreach g $got w $want { if {![near $g $w]} { puts \"MISMATCH $what: $got for $want\"; return } }",
           "}"]
    factor = {"cell_rise": t_unit, "cell_fall": t_unit, "rise_transition": t_unit / c_unit,
              "fall_transition": t_unit / c_unit}
    kind_name = {"cell_rise": "rise", "cell_fall": "fall", "rise_transition": "rise_transition",
                 "fall_transition": "fall_transition"}
    var_factor = {"input_net_transition": t_unit / c_unit, "total_output_net_capacitance": c_unit}
    for cell in (g for g in lib.groups if g.kind == "cell"):
        name = cell.args[0]
        if name not in insts:
            continue
        inst = insts[name]
        for pin in (g for g in cell.groups if g.kind == "pin"):
            seen = set()
            for timing in (g for g in pin.groups if g.kind == "timing"):
                if "when" in timing.attrs or timing.attrs.get("timing_type", "combinational") not in (
                        "combinational", "rising_edge", "falling_edge"):
                    continue
                related = timing.attrs.get("related_pin", "").strip('"')
                sense = timing.attrs.get("timing_sense", "non_unate")
                unate = {"positive_unate": "POS", "negative_unate": "NEG", "non_unate": "UKN"}[sense]
                if (related, unate) in seen:
                    continue
                seen.add((related, unate))
                for table in timing.groups:
                    if table.kind not in factor or table.args[0] not in templates:
                        continue
                    templ = templates[table.args[0]]
                    idx1 = numbers(table.attrs.get("index_1", templ.attrs.get("index_1"))[0])
                    idx2 = numbers(table.attrs.get("index_2", templ.attrs.get("index_2"))[0])
                    rows = [numbers(r) for r in table.attrs["values"]]
                    v1 = templ.attrs["variable_1"]
                    v2 = templ.attrs["variable_2"]
                    call = (f"icsta matrix [list {tcl_word(inst)} {related}] [list {tcl_word(inst)} "
                            f"{pin.args[0]}] {{{kind_name[table.kind]} {unate}}}")
                    what = f"{name} {related}->{pin.args[0]} {table.kind}"
                    out.append(f"check {{{what} SIZE}} [{call} SIZE] {{{len(rows)} {len(rows[0])}}}")
                    out.append(f"if {{[string tolower [{call} VARIABLES]] ne {{{v1} {v2}}}}} {{ puts \"MISMATCH {what} "
                               f"VARIABLES [{call} VARIABLES]\" }}")
                    for i in (1, len(idx1)):
                        want = idx1[i - 1] * var_factor.get(v1, 1.0)
                        out.append(f"check {{{what} INDEX1 {i}}} [{call} INDEX1 {i}] {want:.6e}")
                    for j in (1, len(idx2)):
                        want = idx2[j - 1] * var_factor.get(v2, 1.0)
                        out.append(f"check {{{what} INDEX2 {j}}} [{call} INDEX2 {j}] {want:.6e}")
                    for i, j in ((1, 1), (len(rows), len(rows[0])), ((len(rows) + 1) // 2, 2)):
                        want = float(f"{rows[i - 1][j - 1] * factor[table.kind]:.3e}")
                        out.append(f"check {{{what} VALUE {i} {j}}} [{call} VALUE {i} {j}] {want:.6e}")
    out.append('puts "TABLES checked $checked"')
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1] == "pins":
        check_pins(sys.argv[2], sys.argv[3])
    else:
        tables(sys.argv[2], sys.argv[3], sys.argv[4])

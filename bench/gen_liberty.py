#!/usr/bin/env python3
"""Writes a generated standard-cell timing library and the LEF of its cells.

  gen_liberty.py out.lib out.lef --cells N [--corner slow|typ|fast] [--seed S]

N combinational cells gen_<k> of one to four inputs and one output, each
input with a timing arc of 7x7 cell_rise, cell_fall, rise_transition and
fall_transition tables (on a shared template), an internal power group and
a capacitance; the corner scales every delay and transition (slow 1.4,
typical 1, fast 0.7), so the three files differ only in their numbers.
The LEF holds a macro per cell on the IHP core site and Metal1 (read it
after the IHP technology LEF).
"""
import argparse
import random

SCALE = {"slow": 1.4, "typ": 1.0, "fast": 0.7}
SLEWS = [0.0186, 0.0372, 0.0744, 0.1488, 0.2976, 0.5952, 1.1904]
LOADS = [0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1]


def table(kind, base, k_slew, k_load, scale):
    rows = []
    for s in SLEWS:
        rows.append(", ".join(f"{scale * (base + k_slew * s + k_load * c + 0.01 * s * c):.6f}" for c in LOADS))
    body = ", \\\n            ".join(f'"{r}"' for r in rows)
    return f"""        {kind} (delay_7x7) {{
          values ( \\
            {body});
        }}
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("lib")
    ap.add_argument("lef")
    ap.add_argument("--cells", type=int, default=1000)
    ap.add_argument("--corner", choices=sorted(SCALE), default="typ")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    scale = SCALE[a.corner]
    with open(a.lib, "w") as lib, open(a.lef, "w") as lef:
        lib.write(f"""library (gen_{a.corner}) {{
  delay_model : table_lookup;
  time_unit : "1ns";
  voltage_unit : "1V";
  current_unit : "1uA";
  capacitive_load_unit (1, pf);
  pulling_resistance_unit : "1kohm";
  leakage_power_unit : "1nW";
  input_threshold_pct_rise : 50;
  input_threshold_pct_fall : 50;
  output_threshold_pct_rise : 50;
  output_threshold_pct_fall : 50;
  slew_lower_threshold_pct_rise : 20;
  slew_upper_threshold_pct_rise : 80;
  slew_lower_threshold_pct_fall : 20;
  slew_upper_threshold_pct_fall : 80;
  nom_process : 1;
  nom_temperature : 25;
  nom_voltage : 1.2;
  lu_table_template (delay_7x7) {{
    variable_1 : input_net_transition;
    variable_2 : total_output_net_capacitance;
    index_1 ("{', '.join(str(s) for s in SLEWS)}");
    index_2 ("{', '.join(str(c) for c in LOADS)}");
  }}
  power_lut_template (power_7x7) {{
    variable_1 : input_transition_time;
    variable_2 : total_output_net_capacitance;
    index_1 ("{', '.join(str(s) for s in SLEWS)}");
    index_2 ("{', '.join(str(c) for c in LOADS)}");
  }}
""")
        lef.write("VERSION 5.8 ;\nBUSBITCHARS \"[]\" ;\nDIVIDERCHAR \"/\" ;\n")
        for k in range(a.cells):
            name = f"gen_{k}"
            inputs = [f"I{i}" for i in range(rng.randint(1, 4))]
            negative = rng.random() < 0.5
            expr = " & ".join(inputs)
            function = f"!({expr})" if negative else f"({expr})"
            lib.write(f"""  cell ({name}) {{
    area : {1.44 * (len(inputs) + 1):.2f};
    cell_leakage_power : {rng.uniform(1, 10):.4f};
""")
            for pin in inputs:
                lib.write(f"""    pin ({pin}) {{
      direction : input;
      capacitance : {rng.uniform(0.001, 0.005):.6f};
    }}
""")
            lib.write(f"""    pin (Z) {{
      direction : output;
      function : "{function}";
      max_capacitance : 0.3;
""")
            for pin in inputs:
                d = rng.uniform(0.02, 0.08)
                lib.write(f"""      timing () {{
        related_pin : "{pin}";
        timing_sense : {"negative_unate" if negative else "positive_unate"};
""")
                lib.write(table("cell_rise", d, 0.3, 4.0, scale))
                lib.write(table("cell_fall", d * 0.9, 0.25, 3.5, scale))
                lib.write(table("rise_transition", 0.01, 0.5, 6.0, scale))
                lib.write(table("fall_transition", 0.01, 0.45, 5.0, scale))
                lib.write("      }\n")
            lib.write(f"""      internal_power () {{
        related_pin : "{inputs[0]}";
        rise_power (power_7x7) {{
          values ("{', '.join('0.001' for _ in LOADS)}", "{', '.join('0.002' for _ in LOADS)}", \\
                  "{', '.join('0.003' for _ in LOADS)}", "{', '.join('0.004' for _ in LOADS)}", \\
                  "{', '.join('0.005' for _ in LOADS)}", "{', '.join('0.006' for _ in LOADS)}", \\
                  "{', '.join('0.007' for _ in LOADS)}");
        }}
      }}
    }}
  }}
""")
            width = 0.48 * (2 * len(inputs) + 2)
            lef.write(f"MACRO {name}\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  FOREIGN {name} 0 0 ;\n"
                      f"  SIZE {width:.2f} BY 3.78 ;\n  SYMMETRY X Y ;\n  SITE CoreSite ;\n")
            for i, pin in enumerate(inputs + ["Z"]):
                x = 0.24 + 0.96 * i
                lef.write(f"  PIN {pin}\n    DIRECTION {'OUTPUT' if pin == 'Z' else 'INPUT'} ;\n    USE SIGNAL ;\n"
                          f"    PORT\n      LAYER Metal1 ;\n        RECT {x:.2f} 1.5 {x + 0.24:.2f} 2.0 ;\n"
                          f"    END\n  END {pin}\n")
            lef.write(f"END {name}\n")
        lib.write("}\n")
        lef.write("END LIBRARY\n")


main()

#!/usr/bin/env python3
"""A Liberty library of the cells of a LEF file: each macro a cell, each
signal pin a pin with its direction and a small capacitance, no timing.
Enough for a static timer to link a netlist and annotate net delays.

usage: lef_liberty.py cells.lef > cells.lib
"""
import re
import sys

text = open(sys.argv[1]).read()
print('library (lef_pins) {\n  delay_model : table_lookup;\n  time_unit : "1ns";\n'
      '  voltage_unit : "1V";\n  current_unit : "1mA";\n  pulling_resistance_unit : "1kohm";\n'
      '  capacitive_load_unit (1, pf);\n  default_inout_pin_cap : 0.001;\n  default_input_pin_cap : 0.001;\n'
      '  default_output_pin_cap : 0.0;\n  nom_voltage : 1.1;\n  nom_temperature : 25;\n  nom_process : 1;\n'
      '  input_threshold_pct_rise : 50;\n  input_threshold_pct_fall : 50;\n'
      '  output_threshold_pct_rise : 50;\n  output_threshold_pct_fall : 50;\n'
      '  slew_lower_threshold_pct_rise : 20;\n  slew_lower_threshold_pct_fall : 20;\n'
      '  slew_upper_threshold_pct_rise : 80;\n  slew_upper_threshold_pct_fall : 80;')
for macro in re.finditer(r'^MACRO (\S+)(.*?)^END \1', text, re.S | re.M):
    print('  cell (%s) {' % macro.group(1))
    for pin in re.finditer(r'^\s*PIN (\S+)(.*?)^\s*END \1', macro.group(2), re.S | re.M):
        body = pin.group(2)
        if re.search(r'USE (POWER|GROUND)', body):
            continue
        d = re.search(r'DIRECTION (\w+)', body)
        direction = {'INPUT': 'input', 'OUTPUT': 'output', 'INOUT': 'inout'}.get(d.group(1) if d else '', 'input')
        print('    pin (%s) { direction : %s; capacitance : 0.001; }' % (pin.group(1), direction))
    print('  }')
print('}')

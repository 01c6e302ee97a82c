# The LEF and DEF part of scripts/demo: gcd in as LEF and DEF, out as the
# suite's own files, read back from them and out again as LEF and DEF.
# The bundled files lie in the current folder.

proc statistics {label} {
  puts [format "%-26s %4d models, %5d instances, %5d nets" $label [icmodel number] $::icnum_instances \
            [icnet number]]
}

puts "\n=== reading gcd as LEF and DEF"
icread_lef Nangate45_tech.lef
icread_lef Nangate45_stdcell.lef
# Wires without an extension take the DEF default: half their width.
# The DEF pins keep their places (-exact_pads_only) instead of becoming pad
# groups per side of the chip.
icread_def -squareplus -exact_pads_only gcd_nangate45.def
statistics "gcd from LEF and DEF:"
puts "(the DEF pins are pseudo pad instances)"

puts "\n=== writing the suite's own files into native/ and reading them back"
file mkdir native
icwrite_ic native/gcd
icfree_ckt
icfree_lib
icfree_par
icread_ic native/gcd
statistics "native/gcd read again:"

puts "\n=== writing LEF and DEF again, with the routing"
icwrite_lef -tech -site -macro gcd_out.lef
icwrite_def -routing gcd_out.def
foreach file {gcd_out.lef gcd_out.def} {
  puts [format "  %-22s %8d bytes" $file [file size $file]]
}
icexit

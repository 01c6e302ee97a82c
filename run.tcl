icglobal_nets 0
icread_lef sg13g2_tech.lef
icread_lef sg13g2_stdcell.lef
icread_edif -C gcd gcd.edif
icwrite_verilog out.v
icwrite_edif out.edif
puts "insts [icnum_instances]"
exit

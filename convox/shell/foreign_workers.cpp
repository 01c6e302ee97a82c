// The table of the foreign-format workers.  Each format plugs its functions
// in here, in its slot; a null slot makes its commands report the worker as
// not built.
#include "foreign_workers.h"

#include "abstraction.h"
#include "assembly.h"
#include "cif_magic.h"
#include "dsn.h"
#include "edif.h"
#include "gds.h"
#include "liberty.h"
#include "netlist_tools.h"
#include "physical.h"
#include "sdf.h"
#include "shell.h"
#include "spice.h"
#include "svr.h"
#include "verilog.h"
#include "vhdl.h"
#include "window.h"

ForeignWorkers foreign_workersG = {
    // physical exchange
    .Start_Scale = Start_Scale,
    .read_lef = read_lef,
    .write_lef = write_lef,
    .read_def = read_def,
    .write_def = write_def,
    .read_cif = read_cif,
    .cif_def_layer = cif_def_layer,
    .read_magic = read_magic,
    .routing_write_cif = routing_write_cif,
    .cct_init_lib = cct_init_lib,
    .read_cct = read_cct,
    .cct_get_constants = cct_get_constants,
    .write_cct = write_cct,
    .write_cct_wiring = write_cct_wiring,
    .cct2ic = cct2ic,
    .ic2cct = ic2cct,
    .zorvex_to_cct_orient = zorvex_to_cct_orient,
    // GDS2 streams and the GDS layer map
    .gds_init = [] { return static_cast<GDSLIB *>(gds_init()); },
    .gds_read_ascii = gds_read_ascii,
    .CalmaReadFile = CalmaReadFile,
    .gds_end = gds_end,
    .CalmaWrite = CalmaWrite,
    .calma_write_top_struct = calma_write_top_struct,
    .gds_def_layer = gds_def_layer,
    .gds_def_boundary = gds_def_boundary,
    .gds_def_shared_boundary = gds_def_shared_boundary,
    .gds_def_port = gds_def_port,
    .gds_def_infer_port = gds_def_infer_port,
    .gds_undef_port = gds_undef_port,
    .gds_def_keepout = gds_def_keepout,
    .gds_def_text = gds_def_text,
    .gds_def_rule = gds_def_rule,
    .gds_def_substitute = gds_def_substitute,
    .gds_layer_def_info_func = gds_layer_def_info_func,
    .gds_view_func = gds_view_func,
    .gds_process_start = gds_process_start,
    .gds_process_end = gds_process_end,
    .gds_extract_single_model = gds_extract_single_model,
    .gds_modify_label = gds_modify_label,
    .gds_modify_placement = gds_modify_placement,
    .gds_modify_structname = gds_modify_structname,
    .gds_delete_placement = gds_delete_placement,
    .gds_label_inst = gds_label_inst,
    .gds_detect_shorts = gds_detect_shorts,
    .gds_extract_prerouting = gds_extract_prerouting,
    .routing_write_gds = routing_write_gds,
    // netlists
    .translate_edif = translate_edif,
    .write_edif = write_edif,
    .read_verilog = read_verilog,
    .Verilog_ref_graph = Verilog_ref_graph,
    .reference_free = reference_free,
    .Verilog_to_zorvex = Verilog_to_zorvex,
    .verilog_used_models = verilog_used_models,
    .verilog_add_alias = verilog_add_alias,
    .verilog_tieoff_lo = verilog_tieoff_lo,
    .verilog_tieoff_hi = verilog_tieoff_hi,
    .verilog_header = verilog_header,
    .verilog_rebind = verilog_rebind,
    .verilog_escape_name = verilog_escape_name,
    .verilog_replace_name = verilog_replace_name,
    .verilog_dictionary_create = verilog_dictionary_create,
    .verilog_dictionary_exists = verilog_dictionary_exists,
    .verilog_dictionary_free = verilog_dictionary_free,
    .verilog_dictionary_dump = verilog_dictionary_dump,
    .write_verilog = write_verilog,
    .write_verilog_assigns = write_verilog_assigns,
    .vhdl_read = vhdl_read,
    .write_vhdl = write_vhdl,
    .read_spice_deck = read_spice_deck,
    .read_spice2_deck = read_spice2_deck,
    .read_sdl = read_sdl,
    .read_cdl = read_cdl,
    .read_tdl = read_tdl,
    .read_pdl = read_pdl,
    .read_pif = read_pif,
    .read_srf = read_srf,
    .read_yal = read_yal,
    .svr_target_only = svr_target_only,
    .write_sdl = write_sdl,
    .write_tdl = write_tdl,
    .write_cdl = write_cdl,
    .write_pdl = write_pdl,
    .write_pif = write_pif,
    .write_cmos = write_cmos,
    .read_skil_objfunc = read_skil_objfunc,
    .spice_objfunc = spice_objfunc,
    // timing exchange
    .read_ctgen = read_ctgen,
    .read_sdf = read_sdf,
    .sdf_trans_cmd = sdf_trans_cmd,
    .sdf_write_paths = sdf_write_paths,
    .sdf_output_routes = sdf_output_routes,
    .sdf_lumped_capacitance = sdf_lumped_capacitance,
    .sdf_time_mode = sdf_time_mode,
    .parasitics_graph = parasitics_graph,
    .synopsys_parse = synopsys_parse,
    // chip assembly
    .read_pdef = read_pdef,
    .write_pdef = write_pdef,
    // the grid extraction and the model abstraction
    .grid_extraction = grid_extraction,
    .abstract_expand_model = abstract_expand_model,
    .extract_port_keepouts = extract_port_keepouts,
    .simplify_model = simplify_model,
    // the translator's window
    .graphics_layer_control = graphics_layer_control,
    .graphics_layer_state = graphics_layer_state,
};

YHASH *apr_stopG = nullptr;
YHASH *apr_model_stopG = nullptr;
int foreign_ignore_failuresG = 0;

// The workers behind the foreign-format commands: one function pointer per
// reader, writer or setting of another tool's format.  The commands reach
// the formats only through foreign_workersG; a format's code plugs its
// functions in where the table is filled (foreign_workers.cpp).  A pointer
// left null is a worker not built yet: the command that needs it parses its
// words, then fails with one error that names the missing worker and calls
// nothing.
#pragma once
#include <tcl.h>

#include <cstdio>

struct YGRAPH;
struct YHASH;
struct YDECK;
struct YINST;
struct gds_structure;
struct gds_element;
struct YMODEL;

// The in-memory GDS library: the fields the stream commands set.
struct GDSLIB {
  int depth_limit = 0;         // conversion depth limit (0: none)
  int boundary_depth = 0;      // boundary depth limit
  void *reference = nullptr;   // reference object: only referenced structures are translated
  YHASH *pin_ignore = nullptr; // pin names left out, each mapped to a copy
  int version = 0;             // GDS version and generations of the units record
  int generations = 0;
  double meters_per_dbunit = -1.0;
  double user_units_per_dbunit = -1.0;
};

// Layer directions and types of icgds_define LAYER, as handed to gds_def_layer.
enum { GDS_ORIENT_NONE = 0, GDS_ORIENT_HORIZONTAL, GDS_ORIENT_VERTICAL, GDS_ORIENT_ORTHOGONAL, GDS_ORIENT_MINIMUM };
enum {
  GDS_TYPE_METAL = 1, GDS_TYPE_POLY, GDS_TYPE_CUT, GDS_TYPE_NDIFF, GDS_TYPE_PDIFF, GDS_TYPE_NWELL, GDS_TYPE_PWELL,
  GDS_TYPE_NIMPLANT, GDS_TYPE_PIMPLANT, GDS_TYPE_BASE, GDS_TYPE_ROUTING, GDS_TYPE_BOUNDARY,
};

struct ForeignWorkers {
  // ---- physical exchange: LEF, DEF, CIF, Magic, the external router's DSN
  void (*Start_Scale)() = nullptr;
  int (*read_lef)(const char *file) = nullptr;
  int (*write_lef)(const char *file, int used_only, YHASH *models) = nullptr;
  int (*read_def)(const char *file, int squareplus) = nullptr;
  int (*write_def)(const char *file, double units, int sections) = nullptr;
  int (*read_cif)(const char *file) = nullptr;
  void (*cif_def_layer)(const char *cif_layer, const char *layer) = nullptr;
  int (*read_magic)(const char *file, int convert) = nullptr;
  int (*routing_write_cif)(const char *file, int flags) = nullptr;  // 1 when the file failed
  void (*cct_init_lib)(int flags) = nullptr;
  int (*read_cct)(const char *file, int flags) = nullptr;
  char **(*cct_get_constants)(int *count) = nullptr;  // 1-based texts of the last read, or null
  int (*write_cct)(const char *file, int sections, YHASH *model_names, int resolution) = nullptr;
  int (*write_cct_wiring)(const char *file, int resolution) = nullptr;
  void (*cct2ic)(YINST *inst, double x, double y, double rotation, int mirror) = nullptr;
  int (*ic2cct)(YINST *inst, double *x, double *y, double *rotation) = nullptr;  // the mirror code
  int (*zorvex_to_cct_orient)(int orientation, double *rotation) = nullptr;    // the mirror code

  // ---- GDS2 streams and the GDS layer map
  GDSLIB *(*gds_init)() = nullptr;
  int (*gds_read_ascii)(const char *path, const char *cell, int stream) = nullptr;
  int (*CalmaReadFile)(FILE *in, FILE *out) = nullptr;
  void (*gds_end)() = nullptr;
  int (*CalmaWrite)(const char *design, const char *library, const char *file, int flags, YDECK *references,
                    YDECK *dummy_models, const char *assemble_dir, YHASH *include_set, YHASH *no_defs,
                    YHASH *net_labels, int label_limit, double user_units_per_dbunit, double meters_per_dbunit,
                    YHASH *substitutions) = nullptr;
  int (*calma_write_top_struct)(const char *top, const char *library, const char *file, int flags,
                                YDECK *references, YHASH *no_defs, YHASH *substitutions) = nullptr;
  // The layer-map definitions answer 0, or 1 after an error (a layer text
  // that names no layer, a rule that could not be defined).
  int (*gds_def_layer)(const char *gds_layer, const char *name, int orient, int type, const char *colour,
                       double spacing, double width, int output, int merge) = nullptr;
  int (*gds_def_boundary)(const char *layer, int hierarchical, int origin) = nullptr;
  int (*gds_def_shared_boundary)(const char *layer) = nullptr;
  int (*gds_def_port)(const char *layer, const char *text_layer) = nullptr;
  int (*gds_def_infer_port)(const char *layer, const char *other_layer) = nullptr;
  int (*gds_undef_port)(const char *layer, const char *text_layer) = nullptr;
  int (*gds_def_keepout)(const char *due_to_layer, const char *on_layer, double spacing, double hollow_shrink,
                         double overhang, int simplify) = nullptr;
  int (*gds_def_text)(const char *text_layer, const char *presentation, const char *magnification,
                      const char *associated_layer) = nullptr;
  int (*gds_def_rule)(Tcl_Interp *interp, const char *layer, const char *rule, const char *gds_value, int output,
                      int substitute) = nullptr;
  int (*gds_def_substitute)(Tcl_Interp *interp, const char *name, const char *substitute) = nullptr;
  Tcl_CmdProc *gds_layer_def_info_func = nullptr;  // lists the definitions of one kind
  Tcl_CmdProc *gds_view_func = nullptr;            // the GDS viewer's command
  // The GDS library command's workers of model extraction, library
  // maintenance, prerouting and short detection; rectangles are {xmin, ymin, xmax, ymax}.
  void (*gds_process_start)() = nullptr;
  void (*gds_process_end)() = nullptr;
  int (*gds_extract_single_model)(gds_structure *structure, int no_offset) = nullptr;  // 0 converted
  void (*gds_struct_mcr)(gds_structure *structure, gds_element *element, double rect[4], int skip_texts) = nullptr;
  int (*gds_modify_label)(gds_structure *structure, const char *layer, const char *text, double x, double y,
                          const char *new_layer, double new_x, double new_y) = nullptr;
  int (*gds_modify_placement)(gds_structure *structure, const char *name, double x, double y, int strans,
                              double angle, double new_x, double new_y, int new_strans, double new_angle) = nullptr;
  int (*gds_modify_structname)(gds_structure *structure, const char *name) = nullptr;
  int (*gds_delete_placement)(gds_structure *structure, const char *name, double x, double y, int strans,
                              double angle) = nullptr;
  int (*gds_label_inst)(gds_structure *structure, const char *instance, const char *name, double x, double y,
                        int strans, double angle) = nullptr;
  void (*gds_detect_shorts)(Tcl_Interp *interp, gds_structure *structure) = nullptr;
  void (*gds_extract_prerouting)(Tcl_Interp *interp, gds_structure *structure, YHASH *cells, int depth,
                                 int default_off, int wire, int skip_referenced) = nullptr;
  // The routing written as GDS2 into an open file (CIF: routing_write_cif above).
  void (*routing_write_gds)(FILE *fp, int flags) = nullptr;
  // The object commands whose client data is a GDS or geometry object:
  // icread_gds2 -reference accepts only a command made by one of them.
  Tcl_ObjCmdProc *gds_reference_procs[2] = {};

  // ---- netlists: Verilog, VHDL, SPICE, EDIF, the SDL family, PIF, SRF, YAL
  int (*translate_edif)(int count, const char **words) = nullptr;
  int (*write_edif)(const char *file) = nullptr;
  int (*read_verilog)(const char *file, const char *translation_proc) = nullptr;
  YGRAPH *(*Verilog_ref_graph)() = nullptr;  // nodes carry the module names
  void (*reference_free)() = nullptr;
  int (*Verilog_to_zorvex)(const char *top_module, YHASH *global_signals, int mode, int allow_empty) = nullptr;
  int (*verilog_used_models)(const char *top_module) = nullptr;  // the list in the interpreter's result
  void (*verilog_add_alias)(const char *module) = nullptr;
  void (*verilog_tieoff_lo)(const char *net) = nullptr;
  void (*verilog_tieoff_hi)(const char *net) = nullptr;
  void (*verilog_header)(const char *header_file, const char *module) = nullptr;
  void (*verilog_rebind)() = nullptr;
  const char *(*verilog_escape_name)(const char *text) = nullptr;
  const char *(*verilog_replace_name)(const char *text) = nullptr;
  void (*verilog_dictionary_create)() = nullptr;
  int (*verilog_dictionary_exists)() = nullptr;
  void (*verilog_dictionary_free)() = nullptr;
  int (*verilog_dictionary_dump)(const char *file, int design_order, int changed_only) = nullptr;
  int (*write_verilog)(Tcl_Interp *interp, const char *file, const char *header_file, const char *filter_proc,
                       int ignore_ports, int implicit_globals) = nullptr;
  int (*write_verilog_assigns)(const char *file) = nullptr;
  int (*vhdl_read)(const char *file, YHASH *supply_bindings, int case_insensitive, int reserved) = nullptr;
  int (*write_vhdl)(const char *file) = nullptr;
  int (*read_spice_deck)(const char *file, const char *model_file, const char *pcell_map, int flags, void *,
                         void *, void *, YHASH *globals, YHASH *sub_models) = nullptr;
  int (*read_spice2_deck)(const char *file, YDECK *model_files, const char *pcell_map, const char *top_module,
                          int flags, YHASH *globals, YHASH *sub_models) = nullptr;
  int (*read_sdl)(const char *file) = nullptr;
  int (*read_cdl)(const char *file) = nullptr;
  int (*read_tdl)(const char *file) = nullptr;
  int (*read_pdl)(const char *file) = nullptr;
  int (*read_pif)(const char *file) = nullptr;
  int (*read_srf)(const char *file) = nullptr;
  int (*read_yal)(const char *file) = nullptr;
  void (*svr_target_only)(int flag) = nullptr;
  int (*write_sdl)(const char *file) = nullptr;
  int (*write_tdl)(const char *file) = nullptr;
  int (*write_cdl)(const char *file) = nullptr;
  int (*write_pdl)(const char *file) = nullptr;
  int (*write_pif)(const char *file) = nullptr;
  int (*write_cmos)(const char *file, const char *directory) = nullptr;
  Tcl_ObjCmdProc *read_skil_objfunc = nullptr;  // icread_skill, icread_skil
  Tcl_ObjCmdProc *spice_objfunc = nullptr;      // icspice

  // ---- timing exchange
  int (*read_ctgen)(const char *file) = nullptr;
  int (*read_sdf)(const char *file) = nullptr;
  void (*sdf_trans_cmd)(Tcl_Interp *interp, const char *name) = nullptr;  // none: no procedure
  void (*sdf_write_paths)(FILE *fp) = nullptr;
  void (*sdf_output_routes)(void *target, int flags, int net, double time_scale, double scale,
                            const char *filter) = nullptr;
  double (*sdf_lumped_capacitance)(int net, int with_pins, int with_routing) = nullptr;
  void (*sdf_time_mode)(int corner, int discard) = nullptr;
  int (*parasitics_graph)(Tcl_Interp *interp, int net) = nullptr;
  int (*synopsys_parse)(const char *file) = nullptr;  // library timing files

  // ---- chip assembly: PDEF cluster files
  int (*read_pdef)(const char *file) = nullptr;  // -1 not opened, 1 syntax error
  int (*write_pdef)(const char *file) = nullptr;

  // ---- layout workers of the editing commands: the grid extraction, the
  // model abstraction and the translator's window
  void (*grid_extraction)(int mode, int layer) = nullptr;
  int (*abstract_expand_model)(YMODEL *model, int *selected_layers, double interval) = nullptr;  // 0 done
  void (*extract_port_keepouts)(YMODEL *model, double *feature_sizes, double *bloat_sizes, int keep) = nullptr;
  int (*simplify_model)(YMODEL *model, int ports, int keepouts, int remove_overlapping) = nullptr;  // 0 done
  void (*graphics_layer_control)(int layer, int on) = nullptr;
  int (*graphics_layer_state)(int layer) = nullptr;
};

extern ForeignWorkers foreign_workersG;

// The flattener's stop tables: an instance or model name mapped to 1 (the
// flattener stops there) or -1 (it does not); created at first use.
extern YHASH *apr_stopG;
extern YHASH *apr_model_stopG;

// Set to 1, a failed writer, icread_edif or flattener leaves its command
// with TCL_OK as scripts of old releases expect (Tcl: icforeign_ignore_failures).
extern int foreign_ignore_failuresG;

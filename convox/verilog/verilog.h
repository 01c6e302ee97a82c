// Verilog netlists in and out: the reader (scanner, grammar, module
// building, instance connections), the flattener that turns the module
// hierarchy into the flat design with port cells, the parameter tables the
// hierarchical readers share, and the writer with its name dictionary.
// The foreign-format commands reach all of it through their worker table.
#pragma once
#include <tcl.h>

#include <cstdio>

struct YHASH;
struct YGRAPH;
struct YMODEL;
struct YMBIND;

// The mark of a model used by the design, in its flag byte (the align
// byte's free bit): set by the Verilog writer and the used-model walk, read
// by the library writers.
constexpr unsigned char YMODEL_REFERENCED = 0x40;
// The mark of a placeholder model, made by a reader for a cell it found no
// model of, in the same byte.
constexpr unsigned char YMODEL_PLACEHOLDER = 0x20;

// ---- Reading ----
// One file into modules; -1 when it cannot be opened, 1 after a syntax or
// scanner error (the read is abandoned, the design stays), else 0.
int read_verilog(const char *file, const char *transcmd);
// The line of the scanner, the database builders' line callback.
int verilog_line();
void verilog_tieoff_lo(const char *name);
void verilog_tieoff_hi(const char *name);
void verilog_add_alias(const char *module);
void verilog_header(const char *file, const char *module);
void verilog_rebind();
YGRAPH *Verilog_ref_graph();
void reference_free();
// Narrows a set of names (keys) to those that are modules of the reference
// graph, refilled in its order: a module before those it instantiates.
void reference_list(YGRAPH *graph, YHASH *names);

// ---- Flattening ----
int Verilog_to_zorvex(const char *top, YHASH *globals, int reinit, int allow_empty);
YMODEL *Verilog_set_top_module(YMODEL *model);
void verilog_check_flattening();
int verilog_used_models(const char *name);
int write_verilog_assigns(const char *file);
// Port-cell models: with no name the six standard ones; with a name, variant
// bit 1 the plain cell, 2 the overlap one, 4 makes it virtual.  Nothing
// before a module was read unless always is set.  The last model made.
YMODEL *verilog_port_cell(int always, const char *name, int pin_type, int variants, const int *layers,
                          double width, double height, double port_width, double port_height);
void make_icportcell(const char *instance, int net, int pin_type, const int *layers, int overlap, double width,
                     double height, double port_width, double port_height);
// True for a port-cell model the translator made.
bool verilog_is_port_cell(const YMODEL *model);

// ---- Parameter tables ----
struct SpiceParameter {
  char *name;
  char *value;
};
// A count and entries 1..count (entry 0 unused).
struct SpiceParameterList {
  int count;
  SpiceParameter *entries;
};
extern YHASH *parameter_modelsG;  // subcircuit, "<subckt> <instance>" or instance -> list
extern YHASH *parameter_instsG;   // instance path -> resolved list
void process_parameters(const char *path, const char *model, const char *parent);
// A new list: a's entries b lacks, then b's for the names both have, then b's others.
SpiceParameterList *spice_merge_parameters(const SpiceParameterList *a, const SpiceParameterList *b);
// Adds (or replaces) one entry of a list.
void spice_parameter_set(SpiceParameterList *list, const char *name, const char *value);
void spice_free_parameters(SpiceParameterList *list);

// ---- Writing ----
int write_verilog(Tcl_Interp *interp, const char *file, const char *header_file, const char *filter,
                  int skip_physical, int leave_globals);
const char *verilog_escape_name(const char *name);
const char *verilog_replace_name(const char *name);
void verilog_dictionary_create();
void verilog_dictionary_free();
int verilog_dictionary_dump(const char *file, int design_names_first, int changed_only);
int verilog_dictionary_exists();
// The hierarchical circuit writer's pair writer for bindings to a
// sub-module's own pins.
void verilog_expand_hier_bind(FILE *file, YMODEL *model, YMBIND *binding, int *column, int *line_start,
                              int *wrapped);

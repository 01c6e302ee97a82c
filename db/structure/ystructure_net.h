// The netlist side of the design database: instances, nets and pin binding,
// hierarchical models, fixed placement, pads and groups, freeways, scan
// chains; and the native library and circuit readers that drive them.
//
// Like the model builders these act on hidden current objects: the current
// instance and its model, the current model pin, the current net, the current
// pad and the current model instance.
#pragma once
#include "ydeck.h"
#include "ystructure.h"

// ---- Records of this family ----

// FPGA information: pin extents by pin type code and the freeway tree.
struct YFREEWAY {
  int x1, y1, x2, y2;  // normalised: x1 <= x2, y1 <= y2
};
struct YFPGAINFO {
  int second[11];  // second numbers by pin type code 0..10
  int first[11];
  YRBTREE *freeways;
};

struct YSCANOBJ {
  YGPIN *in;
  YGPIN *out;
  YSCANOBJ *next;
};
// A scan chain on scan_pathG (newest first).
struct YSCANPATH {
  YGPIN *start;
  YGPIN *end;
  YSCANOBJ *first;
  YSCANOBJ *last;
  YSCANPATH *next;
};

// Per-net wire sizes (vectors indexed by layer id 1..layers).
struct YNETSIZE {
  double *width;
  double *spacing;
  double *width2;
  double *spacing2;
};

// A buffered net (clock or buffer tree), filed in SAtime_buffer_netsG.
struct YBUFNET {
  int net;
  int levels;
  int row;
  char *state;
  char *distrib_model;
  double skew;  // also the repeater distance
  double slew;
  double radius;  // -1.0 by default
  double insertion;
  double tolerance;  // 0.1 by default
  short critical;    // 1 by default
  unsigned char modes;  // low nibble register-expression kind, high nibble centre mode
  unsigned char alg;    // 2 by default; 5 after a repeater distance
  YDECK *use_models;    // texts
  YDECK *match_nets;    // net indices
  YDECK *spice_files;   // texts
};

// Operations of the placement-group hook.
struct YGROUP_OPS;
struct YGROUP_RECORD {
  int w1, w2;
  YGROUP_OPS *ops;
  void *client;
  char *name;
  int kind;
};
struct YGROUP_OPS {
  void (*start)(YGROUP_RECORD *record, void *client);
  void (*add)(YGROUP_RECORD *record, YINST *inst);
  void (*end)(YGROUP_RECORD *record, void *client);
};

// ---- Instances and binding ----
YINST *Ystructure_inst_init(const char *name, const char *model_name, int synthesised);
// A new instance of the model, for a caller that knows no instance has that
// name: what Ystructure_inst_init does for a name it does not find.
YINST *Ystructure_inst_new(const char *name, YMODEL *model, int synthesised);
void Ystructure_inst_end();
void Ystructure_instance_end();
// Ystructure_instance_end without rebuilding instarrayG, for a caller that
// knows no instance came, went or changed model since the last one.
void Ystructure_instance_end_kept();
void Ystructure_inst_place(YINST *inst, int x, int y, int orientation);
void Ystructure_group_fin();
int Ystructure_add_signal(const char *name);
YNET *_Ystructure_add_signal(const char *name, int index);
void Ystructure_net_hash_free();
void Ystructure_signal_pins(const char *net);
YGPIN *Ystructure_signal_bind(const char *net, const char *pin);
// The same for a pin of the current instance's model found already.
YGPIN *Ystructure_signal_bind_pin(const char *net, YMPIN *pin);
// The same for the net of that index: where pieces of one net share its
// name, the name alone does not tell them apart.
YGPIN *Ystructure_signal_bind_net(int net, const char *pin);
YGPIN *Ystructure_physical_bind(const char *net, const char *pin, const char *port);
void Ystructure_sigbind_setup(YINST *inst, YMODEL *model);
void Ystructure_inst_lpin_search(int n);
int Ystructure_exit_on_bind_error(int n);
int Ystructure_remodel(YINST *inst, YMODEL *model);
void Ystructure_version_cons(const char *inst, const char *version);
YMODEL *Ystructure_first_version(YINST *inst);
void Ystructure_add_eco(const char *name);
void Ystructure_change_eco(const char *name);
void Ystructure_delete_eco(const char *name);
int Ystructure_eco_exists();
int Ystructure_eco_set(int n);
void Ystructure_class(const char *inst, int n);
void _Ystructure_class(YINST *inst, int n);
void Ystructure_class_end();
int Ystructure_class_member(YINST *inst, int n);
int Ystructure_num_classes(YINST *inst);
void Ystructure_assignment(const char *a, const char *b);
void Ystructure_model_required(const char *name, int flag);
void Ystructure_index_nets(int count, int compact);
// The model's boundary (shared-boundary) box turned by the instance's
// orientation and moved to the instance's position.
void Ystructure_inst_boundary(YINST *inst, double *left, double *bottom, double *right, double *top);
void Ystructure_inst_shared_boundary(YINST *inst, double *left, double *bottom, double *right, double *top);
// Number of model pins of a version with that name (bindable ones only
// unless all is set).
int Ystructure_pin_count(YMODEL *version, const char *name, int all);

// ---- Hierarchical models ----
YMNET *Ystructure_io_pin_name(const char *name, const char *type);
YMINST *Ystructure_add_model_instance(const char *name, const char *model_name);
YMINST *_Ystructure_add_model_instance(const char *name, YMODEL *model);
YMINST *_Ystructure_addlazy_model_instance(const char *name, const char *model_name);
YMBIND *Ystructure_model_signal_bind(const char *net, const char *pin);
int Ystructure_model_signal_pins(const char *net);
YMODEL *Ystructure_module_init(const char *model_name);
YMINST *Ystructure_module_instance_setup(const char *name, const char *model_name);
int Ystructure_inherit_model_pin(YMODEL *target, YMODEL *source, const char *pin);
void Ystructure_end_library();
YFIXCONS *Ystructure_model_fix_inst(YMINST *minst, const char *type);
void Ystructure_model_fix_loc(YMINST *minst, double x, const char *xref, double y, const char *yref);
void Ystructure_model_fix_relative(YMINST *minst, const char *xorigin, const char *yorigin);
void Ystructure_model_fix_orient(YMINST *minst, int o);
void Ystructure_model_fix_orient_init(YMINST *minst);
void Ystructure_model_fix_valid_orient(YMINST *minst, int o);
void Ystructure_model_fix_end(YMINST *minst);
void Ystructure_free_model_fixcons(YMINST *minst);

// ---- Fixed placement ----
YINST *Ystructure_fix_init(const char *name);
YINST *Ystructure_fix_init(YINST *inst);  // the same for an instance at hand
YFIXCONS *_Ystructure_fix_init(YINST *inst);
void Ystructure_fix_type(int type);
int Ystructure_inst_class(YINST *inst);
void Ystructure_fix_loc(double x, const char *xref, double y, const char *yref);
void Ystructure_fix_relative(const char *xorigin, const char *yorigin);
void Ystructure_fix_orient(int o);
void Ystructure_fix_orient_init();
void Ystructure_fix_valid_orient(int o);
void Ystructure_fix_end();
void Ystructure_free_fixcons(YINST *inst);
int Ystructure_fix_exists();
// Fix-type word (exact) to code, -1 when unknown.
int Ystructure_fix_type_code(const char *word);
// Shared by the instance and model-instance forms: a location corner on a
// constraint; *second tells which corner comes next.  0 on a bad reference.
int Ystructure_fixloc_add(YFIXCONS *fc, int *second, double x, const char *xref, double y,
                          const char *yref);
// 0 on a bad origin word (second: the corner just stored is corner 2).
int Ystructure_fixloc_origin(YFIXCONS *fc, int second, const char *xorigin, const char *yorigin);
// The word the last failing call above did not know.
const char *Ystructure_fixloc_bad_word();
void Ystructure_fixcons_free(YFIXCONS *fc);

// ---- Pads and pad groups ----
YPAD *Ystructure_add_pad(int kind);
YPAD *Ystructure_io(const char *name);
YPAD *_Ystructure_io(const char *name);
YPAD *_Ystructure_io_pg(const char *name);
void Ystructure_io_restrict(const char *letters);
void Ystructure_io_sidespace(double low, double high);
void Ystructure_exact(int rect, double a, double b, double c, double d);
void Ystructure_relative(double v, const char *origin);
void _Ystructure_relative(double x, double y, const char *origin);
void Ystructure_exact_orient(int o);
void Ystructure_base_orient(int o);
void Ystructure_endpad();
void Ystructure_exact_check();
YPAD *Ystructure_pg_init(const char *name, int value);
void Ystructure_pg_add(const char *name, int order);
int Ystructure_pg_delete(const char *name);
void _Ystructure_pg_delete(YPAD *group, int flag);
// Makes a pad or pad group the current pad of the pad builders.
void Ystructure_pad_setup(YPAD *pad);

// ---- Placement groups, freeways, scan chains ----
void Ystructure_group_install(YGROUP_OPS *ops, void *client);
void Ystructure_group_init(const char *name, int kind, int w1, int w2);
void Ystructure_group_add(const char *inst);
void Ystructure_group_end();
void Ystructure_add_freeway(int x1, int y1, int x2, int y2);
void Ystructure_fpga_extent(const char *word, int first, int second);
void SAscan_start(const char *start_inst, const char *start_pin, const char *end_inst,
                  const char *end_pin);
void SAscan_object(const char *in_inst, const char *in_pin, const char *out_inst,
                   const char *out_pin);

// ---- Net wire sizes and buffered nets ----
// Mode 1 finds or creates, 2 releases, others find.
YNETSIZE *Ystructure_net_size(int net, int mode);
void Ystructure_net_width(double w, double w2, int layer);
void Ystructure_net_spacing(double s, double s2, int layer);
YBUFNET *Ystructure_buffered_net_start(int net);
YBUFNET *Ystructure_find_buffered_net(int net);
void Ystructure_buffered_net_skew(int net, double v);
void Ystructure_buffered_net_slew(int net, double v);
void Ystructure_buffered_net_repeater_dist(int net, double v);
void Ystructure_buffered_net_insertion(int net, double v);
void Ystructure_buffered_net_tolerance(int net, double v);
void Ystructure_buffered_net_radius(int net, double v);
void Ystructure_buffered_numlevels(int net, int v);
void Ystructure_buffered_net_alg(int net, int v);
void Ystructure_buffered_net_row(int net, int v);
void Ystructure_buffered_net_center(int net, int v);
void Ystructure_buffered_state(int net, const char *v);
void Ystructure_buffered_distrib_model(int net, const char *v);
void Ystructure_buffered_use_model(int net, const char *v);
void Ystructure_buffered_match_net(int net, const char *v);
void Ystructure_buffered_spice_file(int net, const char *v);
// Get or set (v >= 0 sets); answers the value.
int Ystructure_buffered_net_critical(int net, int v);
int Ystructure_buffered_net_reg_expr(int net, int v);

// ---- Readers ----
int Zaze_line();
int Yckt_line();

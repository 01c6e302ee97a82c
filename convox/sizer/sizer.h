// The translator's layer sizer: derived layers computed by rules (boolean
// combinations, the minimum containing rectangle, growing and shrinking)
// over tile planes.  The rule language is read into one model of layers and
// operation nodes (sizer_stateG); an execution loads shapes into the input
// layers from the GDS library, the routing or one model, evaluates every
// rule layer once and writes the results as a GDS structure, into a
// geometry store or as the keepouts of a new model.
#pragma once
#include <cstdio>

struct YTILEPLANE;
struct YTILE;
struct YRECT;
struct YGEOMETRY;
struct YMODEL;
struct TileMap;

extern unsigned bmodeG;  // the translator's behaviour bits

// Operation codes.
enum {
  SIZER_AND = 1, SIZER_OR, SIZER_XOR, SIZER_SUB, SIZER_NOT, SIZER_UNDERSIZED, SIZER_OVERSIZED, SIZER_MCR,
};
// Direction masks of the sizing operations.
enum { SIZER_X = 1, SIZER_Y = 2, SIZER_XY = 3 };

// Every node begins with its kind word, so a parser value is either.
enum { SIZER_LAYER_NODE = 0, SIZER_OP_NODE = 1 };

struct sizer_op;

struct sizer_layer {
  int kind;              // SIZER_LAYER_NODE
  YTILEPLANE *plane;     // shapes (inputs) or the result (rules); may be none
  TileMap *map;          // the map file's handle in tile-map mode
  int id;                // index in the layer vector
  int version;           // 0 for the first layer of a name
  char *name;            // none for an anonymous layer
  char *colour, *stipple;
  unsigned colour_index; // 31 bits; the top bit is the visible flag
  sizer_op *expression;  // none for an input layer
};

struct sizer_op {
  int kind;  // SIZER_OP_NODE
  int code;  // SIZER_AND ... SIZER_MCR
  sizer_layer *result;
  sizer_layer *first, *second;
  double a, b;  // internal units (sizing only)
  int mask;     // SIZER_X, SIZER_Y, SIZER_XY (sizing only)
};

struct sizer_output_entry {
  char *name;  // the sizer layer
  char *text;  // "layer:datatype" or none while kind 1
  int number;  // while kind 2 (model output)
  int kind;
};

struct sizer_keepout_def {
  char *dueto, *on;
  double spacing;  // internal units
  double ring;     // always 0
};

struct sizer_state {
  sizer_layer **layers;  // 1-based by id
  int layer_count, layer_capacity;
  sizer_layer **rules;   // 1-based, statement order
  int rule_count, rule_capacity;
  char *cell_in, *cell_out;
  int options;  // bit 0: a LAYEROUT keeps the output list
  // Output entries by name (equal names in the order they came) and keepout
  // definitions by ON, then DUETO name: 0-based.
  sizer_output_entry **outputs;
  int output_count, output_capacity;
  sizer_keepout_def **keepout_defs;
  int keepout_count, keepout_capacity;
  YTILEPLANE *scratch1, *scratch2;
  void **nodes;            // every node, for sizer_free
  long node_count, node_capacity;
};

extern sizer_state *sizer_stateG;

// ---- The rule model ----
void sizer_init();
void sizer_options(int flags);
void sizer_free();
sizer_layer *sizer_add_layer(const char *name, void *expression, int rule);
sizer_layer *sizer_find_layer(const char *name);
sizer_op *sizer_bool_op(void *first, int code, void *second);
sizer_op *sizer_size_op(void *operand, int code, double a, double b, int mask);
void sizer_layer_def(const char *name);
void sizer_layerout_init();
void sizer_output_layer(const char *name, const char *outname);
void sizer_output_iclayers();
void sizer_input_cell(const char *name);
void sizer_output_cell(const char *name);
void sizer_def_port(const char *layer, const char *textlayer);
void sizer_def_infer_port(const char *layer, const char *connectlayer);
void sizer_def_keepout(const char *dueto, const char *on, double spacing);
int sizer_numlayers();
char *sizer_id2layer(int id, char *buffer);  // buffer of at least 300 bytes
int sizer_layer2id(const char *text);
void *sizer_plane(int id);  // the map handle in tile-map mode, else the plane
// Each solid tile of a layer's result; in tile-map mode the map is mapped
// for reading around the walk.
void sizer_each_solid(sizer_layer *layer, void (*visit)(const YRECT &r, void *data), void *data);

// ---- Readers ----
// text: a file name, or with script set the rules themselves.  0 accepted,
// 1 syntax error, -1 a file that cannot be opened.
int sizerules_read(const char *text, int script);
int sizerules_line();
int dracularules_read(const char *file);

// ---- The engine ----
// Operands are planes, or map handles mapped for reading in tile-map mode;
// results are new planes.
// Tile-map mode: every result is kept in a file under "sizer".
constexpr unsigned SIZER_BMODE_TILEMAP = 0x2000000;
int sizer_tilemap_mode();
YTILEPLANE *sizer_new_plane();
// The next tile of a plane or (in tile-map mode) of a map handle, space
// included: rect null walks all.  The tile's rectangle goes to *rect_out.
void *sizer_enumerate(void *plane, YRECT *area, void *previous, YRECT *rect_out, int *solid);
void sizer_write_layer_map(sizer_layer *layer, int free_plane);
void *sizer_evaluate_layer(sizer_layer *layer, int *is_map);
YTILEPLANE *sizer_process_op(sizer_op *op, void *first, void *second);
void sizer_evaluate();
void sizer_empty();
YTILEPLANE *sizer_and(void *a, void *b);
YTILEPLANE *sizer_or(void *a, void *b);
YTILEPLANE *sizer_xor(void *a, void *b);
YTILEPLANE *sizer_sub(void *a, void *b);
YTILEPLANE *sizer_not(void *a);
YTILEPLANE *sizer_mcr(void *a);
YTILEPLANE *sizer_oversized(void *a, double left, double right, int mask);
YTILEPLANE *sizer_undersized(void *a, double amount, int mask);
// The file of a layer's map: "sizer/<name>:<version>" or "sizer/IC<id>:<version>",
// with every byte of the name outside [A-Za-z0-9_.:+-] and a leading dot
// written as %XX, so no name leaves the folder.
void sizer_map_path(const sizer_layer *layer, char *buffer, int size);

// ---- Inputs, outputs, execution ----
enum { SIZER_LOAD_GDS = 1, SIZER_LOAD_MODEL = 2, SIZER_LOAD_ROUTING = 4 };
enum { SIZER_OUT_GDS = 1, SIZER_OUT_MODEL = 2 };
enum { SIZER_INDUCED_ONLY = 2, SIZER_ADD_SPACING = 4, SIZER_ALL_GDS_LAYERS = 8 };
void sizer_exec(const char *name, const char *output, int load, int output_kind, int options);
int sizer_load_gds(const char *structure, int depth, int all_layers);
void sizer_routing_load();
void sizer_model_load(YMODEL *model, int flags, const double *bloat);
void sizer_rtile_create(int layer, YRECT *rect);
void sizer_output(void *target, int mode);

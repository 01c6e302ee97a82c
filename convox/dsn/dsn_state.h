// The DSN reader's own records and the actions its grammar calls.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "dsn.h"
#include "physical.h"

struct YLEX;
struct YMODEL;
struct YGEOMETRY;
struct YINST;
struct Tcl_Obj;

// Parse-control flags.
constexpr int CCT_IN_WIRING = 0x1;
constexpr int CCT_IMAGE_READ = 0x2;
constexpr int CCT_PLACEMENT_WAITING = 0x4;

// Vertex-list targets when no database point adder is set.
enum { CCT_MODE_NONE = 0, CCT_MODE_PADSTACK = 2, CCT_MODE_WIRE = 3 };

struct cct_pad_shape {
  std::vector<double> x, y;  // 0-based here; a rectangle is its two corners
  int layer = 0;
};

struct cct_padstack {
  std::string name;
  std::vector<cct_pad_shape> shapes;
  double spacing_x = 0, spacing_y = 0;  // between cuts of a via-array template
  double cut_x = 0, cut_y = 0;
  int via = 0;      // named as a via (via list or via-array template)
  int emitted = 0;  // turned into a technology via
};

// One place statement, kept whole until its closing bracket so that a
// syntax error inside it leaves no half-made instance; a placement section
// read before any image waits as a list of these until the library ends.
struct cct_place {
  std::string image, name;
  double x = 0, y = 0;
  bool has_point = false;
  double rotation = 0;
  int mirror = 0;
};

// Where the shapes of an image go.
enum { CCT_ADD_NONE = 0, CCT_ADD_BOUNDARY, CCT_ADD_PORT, CCT_ADD_KEEPOUT };

struct cct_reader {
  int direction = 0;       // of the layer being read: 0 none, 1 horizontal, 2 vertical, 3 orthogonal
  int mirror = 0;          // of the placement being read
  double integer_scale = 1, real_scale = 1;  // internal units per INTEGER and FLOAT unit
  double rotation = 0;
  double path_width = -1;
  struct color { int r, g, b; };
  std::unordered_map<std::string, color> colors;
  std::vector<std::pair<std::string, std::string>> layer_constants;  // layer, "layer:datatype"
  std::vector<std::string> identical;   // names of the identical_pin being read
  YMODEL *version = nullptr;            // of the image being read
  std::vector<cct_padstack *> padstacks;  // table order
  std::unordered_map<std::string, cct_padstack *> padstack_table;
  int keepout_kind = 0;                 // bit 0 polygon, bit 1 conductor
  cct_padstack *padstack = nullptr;     // whose shapes are being read
  std::string layer;                    // named last
  std::string port_name;                // for the next port of the current pin
  std::string image;                    // of the component being placed
  int section = 0;                      // 1 after structure, 2 after library
  int read_flags = 0;
  int session = 0;
  int adder = CCT_ADD_NONE;             // where image shapes go
  std::vector<double> px, py;           // point buffer of a port or keepout polygon
  int in_rule_scope = 1;                // rules act on the layers (structure, layer); 0 in nets and classes
  YGEOMETRY *geometry = nullptr;        // shapes of the pin being read
  YMPIN *pin = nullptr;                 // the pin or spin being read
  cct_place place;                      // the place being read
  std::vector<cct_place> waiting;       // a placement section read before the library
  int copying = 0;                      // the placement section is being kept for later
  int in_boundary = 0;                  // inside the boundary statement of the structure
  int technology = 1, images = 1, rest = 1;  // sections that take effect (the command's -tech, -library)
  DefComponents placed;                 // instances this read placed, by name
  Tcl_Obj *io_ports = nullptr;          // the I/O-port wires, handed over at the end of the file
  ~cct_reader();
};

struct cct_parse_control {
  int mode = CCT_MODE_NONE;
  int flags = 0;
  int saved_style = 0;
  YLEX *lexer = nullptr;
};

extern cct_reader *cct_readerG;
extern cct_parse_control *cct_controlG;

// ---- reading (dsn_read.cpp)
int CCT_yyparse();
int CCT_yylex();
int CCT_yywrap();
void cct_syntax_report(const char *text);
const char *cct_token_name(int token);
void cct_file(const char *name);
void cct_directory(const char *name);
void cct_string_quote(const char *word);
void cct_case_sensitive(const char *value);
void cct_pins_start();
void cct_pins_end();
void cct_wiring_start();
void cct_wiring_end();
void cct_resolution(const char *unit, int n);
void cct_unit(const char *unit);
void cct_session_routes();
const char *cct_genstring_int(int n);
const char *cct_genstring_float(double v);
void cct_library_end();
void cct_placement_start();
void cct_placement_end();

// ---- structure, technology, padstacks (dsn_tech.cpp)
void cct_state(int n);
void cct_session_file();
void cct_layer_start(const char *name);
void cct_layer_direction(int code);
void cct_layer_function(const char *word);
void cct_layer_end();
void cct_rule_scope(int on);
void cct_add_clearance(double value);
void cct_width(double value);
void cct_min_area(double value);
void cct_interlayer_spacing(const char *a, const char *b, double value);
void cct_manufacturing_grid(const char *kind, double value);
void cct_add_via_def(const char *name);
void cct_via_list_end();
void cct_start_padstack(const char *name);
void cct_addgeom_to_padstack();
void cct_add_padstack_pt(double x, double y);
void cct_end_padstack();
void cct_template_start(const char *name);
void cct_cut_end();
void cct_cut_layer(const char *name);
void cct_cut_size(double x, double y);
void cct_cut_spacing(double x, double y);
void cct_cut_overhang(const char *layer, double value);
void cct_process_padstacks(int at_library_end);
void cct_add_layer(const char *name);
void cct_rect(double x1, double y1, double x2, double y2);
void cct_constant(const char *name, const char *value);
void cct_color_definition(const char *name, int r, int g, int b);
void cct_layer_color(const char *layer_number, const char *color);
void cct_end();
void cct_constants_reset();

// ---- images (dsn_image.cpp)
void cct_new_model(const char *name);
void cct_outline_start();
void cct_boundary_end();
void cct_start_pin(const char *name, const char *padstack);
void cct_pin_end();
void cct_process_spin();
void cct_start_keepout(int kind);
void cct_shape_end();
void cct_add_pt(double x, double y);
void cct_start_polygon();
void cct_end_polygon();
void cct_init_path();
void cct_path_width(double width);
void cct_init_identical_pins();
void cct_add_identical_pin(const char *name);
void cct_process_identical_pins(const char *type);
void cct_end_model();
void cct_image_rect(int layer, double x1, double y1, double x2, double y2);

// ---- network (dsn_network.cpp)
void cct_start_net(const char *name);
void cct_net_end();
void cct_net_bind(const char *reference);

// ---- wiring (dsn_wiring.cpp)
void cct_wiring_area(const char *file);
void cct_net_header(const char *name);
void cct_wire_start();
void cct_wire_netname(const char *name);
void cct_iopad(const char *name);
void cct_wire_property(const char *name, const char *value);
void cct_wire_rect(double x1, double y1, double x2, double y2);
void cct_add_preroute_pt(double x, double y);
void cct_wire_shape_start();
void cct_end_wire();
void cct_via_prerouting_init();
void cct_via_prerouting_array(int columns, int rows);
void cct_via_prerouting(const char *name, double x, double y);
void cct_process_wiring();

// ---- placement (dsn_place.cpp)
void cct_component(const char *name);
void cct_placement(const char *name);
void cct_place_inst(double x, double y);
void cct_rotation(int degrees);
void cct_mirror(int code);
void cct_place_end();
// An instance of the design by name: those this read placed first.
YINST *cct_placed_instance(const char *name);

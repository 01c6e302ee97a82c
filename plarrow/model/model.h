// The global router's data model of the design: what plarrow keeps for
// each model version, instance, pin and port beyond the shared records,
// the counts of the design, the feed and spacer models of the rows and the
// pin layers.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "structure.h"

// One rectangle of a version's outline, relative to the version's centre.
struct CELLTILE {
  int left, right, bottom, top;
};

// What plarrow keeps for a model version.
struct PMODEL {
  int width, height;  // internal units, rounded half away from zero
  int box[4];         // left, right, bottom, top of the boundary, truncated
  int signal_pins;    // pins whose type word is below 5
  int pins;
  int used;
  std::vector<CELLTILE> tiles;
};

extern std::unordered_map<const YMODEL *, PMODEL> pmodelsG;
extern std::unordered_set<const YPORT *> ignored_portsG;  // ports not used for routing
extern std::unordered_set<const YINST *> initialised_instsG;
extern std::unordered_map<const YINST *, int> inst_indexG;  // position in instarrayG

extern int nummacrosG, numpinsG, num_signal_pinsG, implicit_feed_countG;
extern double total_cell_lengthG;
extern int fdWidthG;
extern int ports_on_pin_layersG;   // ports found on pin layers by the design input
extern std::vector<char> pin_layer_flagsG;     // per routing index
extern std::vector<char> usable_layer_flagsG;  // per routing index
extern std::vector<char> reserved_layer_flagsG;  // per layer id; empty when none is reserved

// The model type without the GROUP and VIRTUAL modifiers.
int base_type(const YMODEL *version);
PMODEL &pmodel(const YMODEL *version);

// Reads the library, the circuit and the constraints and prepares the
// design for the global router; ends the program when the input is unusable.
void readcells();
void initialize_parser();
void init_tile(YMODEL *version);
void init_instance(YINST *inst);
// Files every instance's position in instarrayG into inst_indexG.
void instnum_update();
int reserved_layer(int layer);

// Feed cells, spacers and pin layers.
void process_reserved_layers();
void pinotc_init();
YMODEL *find_feed(int row);
void find_row_spacers();
void feed_spacer_equivalences();
// A usable port: not ignored.
bool port_usable(const YPORT *port);
bool is_pin_layer(int layer);
bool is_routing_layer(int layer);
int routing_index(int layer);  // 0 for a layer that is not a routing layer

// Over-the-cell feed layers, in the order given.
struct OTCLAYER {
  std::string name;  // empty when none
  int layer;
  int disabled;      // no name, no layer or a reserved layer
  int free;          // neither the used cells nor the feed cells have geometry on it
};
extern std::vector<OTCLAYER> otc_feed_layersG;
OTCLAYER &add_otc_layer(const char *name, int layer);
// The feed layers (the vertical routing layers when none is given).
void otc_init();
// Which feed layers the cells leave free.
void otc_freedom();
// A feed layer's pitch, width, spacing and offset, whole internal units.
void otc_layer(int layer, double *pitch, double *width, double *spacing, double *offset);
// The free feed positions on a layer over the row of a row region, each
// handed to the callback (none: only searched and reported).
typedef void (*OTCFEED_FUNC)(int x, int layer, int row, void *data);
void add_otc_feeds(int region, int layer, void *data, OTCFEED_FUNC callback);

// Model pins and ports.
void process_primary_ports(YMODEL *version);
void process_model_pins(YMODEL *version, int flags);
// Where ports of the (with flags 1 signal) pins share x columns, one port
// per pin and column is kept.
void select_port_columns(YMODEL *version, int flags);
// The gap of neighbouring port columns up to which they are staggered.
double find_critical_stagger_distance();
extern long multi_pin_combinationsG;  // port combinations the column selection scored

// Scan chains: reordered after the placement (not part of this version).
void update_scan_chains();
// The feed model of every row into fd_modelsG.
void find_row_feeds();

// What the parameter reader keeps between the lines and the checks after
// the last one (the driver's own business).
#pragma once
#include <string>
#include <vector>

constexpr int kGlobalRouterProgram = 8;  // TOLK

enum {
  PAR_XGRID = 0x1,
  PAR_XOFFSET = 0x2,
  PAR_YGRID = 0x4,
  PAR_YOFFSET = 0x8,
  PAR_GRIDTO = 0x10,
  PAR_CORE_TO_PAD = 0x20,
  PAR_OVERLAP_ALGORITHM = 0x40,
  PAR_COMPACT_PORTS = 0x80,
  PAR_PRE_EQUALIZE = 0x100,
  PAR_DENSITY_PITCH = 0x200,
};

struct RadiusFactor {
  double factor;
  int low, high;  // pin counts
};

struct ReadparRecord {
  double grid[2], offset[2];  // x and y
  double compact_values[2];
  int compact_in_pitches[2];
  double alignment_tolerance;
  int alignment_in_pitches;
  double density_pitch;
  int alignment;  // gridto: 0 center, 1 lowerleft, 2 foreign_origin
  std::string compact_mode;
  std::vector<std::string> compact_layers;
  std::vector<std::string> pin_layer_words;  // filed while the rules are still to come
  int error;
  int lines_read;
  int given;  // PAR_*
  int black_background;
  std::string keepout_layer;
  unsigned seed;
};
extern ReadparRecord *parG;  // while the parameters are read

// The radius factors by pin-count range, in the order given.
extern std::vector<RadiusFactor> radius_factorsG;

void read_radius_factor(char **words, int count, int line);
void read_compact_ports(char **words, int count, int line);
int global_route_requested();
// A parameter layer by name (any case) or number; 0 when none.
int layer_of_word(const char *word);
// Appends a layer id to pin_layersG.
void add_pin_layer(int id);

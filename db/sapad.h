// Pad placement around the core: the core, pad-ring and die rectangles, the
// pad mode word and the settings that the constraints file and the pad
// commands give before placement.
#pragma once

// Rectangles are four doubles in the order left, right, bottom, top
// (database units).
extern double SAcoreG[4];
extern double SApadringG[4];
extern double SAdieG[4];
extern double SAchipaspectG;       // chip aspect ratio
extern double SAmin_pad_spacingG;  // minimum gap between pads; negative: derive it
extern int SApad_modeG;
extern int SApadalignG;    // 0 none, 1 centre, 2 inside
extern int SApadspacingG;  // spacing method, SAPAD_SPACING_*

// Pad mode bits.
constexpr int SAPAD_CORE_GIVEN = 0x1;
constexpr int SAPAD_RING_GIVEN = 0x2;
constexpr int SAPAD_DIE_GIVEN = 0x4;
constexpr int SAPAD_CONTIGUOUS_GROUPS = 0x8;
constexpr int SAPAD_RETAIN_SIDES = 0x10;
constexpr int SAPAD_ALLOW_OVERLAP = 0x20;
constexpr int SAPAD_NO_CORNERS = 0x40;
constexpr int SAPAD_ORDER_BY_POSITION = 0x80;
constexpr int SAPAD_OPTIMAL_SLOTS = 0x800;

// Rectangle kinds of SApad_core.
enum { SAPAD_CORE = 0, SAPAD_RING = 1, SAPAD_DIE = 2 };

// Pad spacing methods.
enum {
  SAPAD_SPACING_NONE = 0,
  SAPAD_SPACING_UNIFORM = 1,
  SAPAD_SPACING_VARIABLE = 2,
  SAPAD_SPACING_ABUT = 3,
  SAPAD_SPACING_EXACT = 4,
  SAPAD_SPACING_RELATIVE = 5,
  SAPAD_SPACING_ADJUST_SIDE = 6,
};

void SApad_core(double left, double bottom, double right, double top, int which);
void SApad_aspect(double ratio);
double SApad_min_padspace(double spacing);
void SApad_init_cons();
// 0 when the word names a method, else 1 (the method becomes uniform).
int SApad_method(const char *word);

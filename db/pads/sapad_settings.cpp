// The pad-placement settings given before placement: rectangles, aspect
// ratio, minimum pad spacing, alignment and spacing method.
#include "sapad.h"
#include "ymessage.h"
#include "ystring.h"

double SAcoreG[4];
double SApadringG[4];
double SAdieG[4];
double SAchipaspectG = 0;
double SAmin_pad_spacingG = -1;  // derived unless given
int SApad_modeG = 0;
int SApadalignG = 0;
int SApadspacingG = SAPAD_SPACING_UNIFORM;

void SApad_core(double left, double bottom, double right, double top, int which) {
  double *rect;
  int bit;
  switch (which) {
    case SAPAD_CORE:
      rect = SAcoreG, bit = SAPAD_CORE_GIVEN;
      break;
    case SAPAD_RING:
      rect = SApadringG, bit = SAPAD_RING_GIVEN;
      break;
    case SAPAD_DIE:
      rect = SAdieG, bit = SAPAD_DIE_GIVEN;
      break;
    default:
      Ymessage_print2(YMSG_ERROR, "SApad_core", "Unsupported mode:%d\n", which);
      return;
  }
  // A reversed or empty rectangle is reported but kept: the caller sees
  // what it gave.
  if (right <= left || top <= bottom)
    Ymessage_print2(YMSG_ERROR, "SApad_core", "Invalid core specified:(%4.2f,%4.2f) (%4.2f,%4.2f)\n",
                    left, bottom, right, top);
  rect[0] = left;
  rect[1] = right;
  rect[2] = bottom;
  rect[3] = top;
  SApad_modeG |= bit;
}

void SApad_aspect(double ratio) { SAchipaspectG = ratio; }

double SApad_min_padspace(double spacing) {
  if (spacing >= 0) SAmin_pad_spacingG = spacing;
  return SAmin_pad_spacingG;
}

void SApad_init_cons() { SApadalignG = 0; }

int SApad_method(const char *word) {
  static const char *const methods[] = {"none",  "uniform",  "variable",   "abut",
                                        "exact", "relative", "adjust_side"};
  if (word) {
    for (int m = 0; m < 7; ++m) {
      if (Ystrnicmp(word, methods[m], 3) == 0) {
        SApadspacingG = m;
        return 0;
      }
    }
  }
  SApadspacingG = SAPAD_SPACING_UNIFORM;
  return 1;
}

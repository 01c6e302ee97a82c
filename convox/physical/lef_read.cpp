// Reading a LEF file: the reader state, the parse driver and its syntax
// error reports.
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>

#include "native.h"
#include "physical.h"
#include "rules.h"
#include "yfile.h"
#include "ygeometry.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytile.h"

// Runs one LEF parse from opening the file to cleanup, around a single global state that the
// statement handlers fill. read_lef creates the state and the lexer, lets LEF_yyparse drive the
// handlers, then tears both down, so nothing stored in the state outlives the read. Undefined
// layer names collected on the way turn an otherwise successful result into 1.
LefReaderState *lefG = nullptr;
int found_min_featureG = 0;

namespace {
std::set<std::string> undefined_layersS;  // of the read under way
}  // namespace

void lef_undefined_layer(const char *name) {
  if (undefined_layersS.insert(name).second)
    Ymessage_print2(YMSG_ERROR, "read_lef", "Layer %s not defined in the given design rules; its shapes are left out.\n",
                    name);
}

extern int LEF_yydebug;

// Returns the live state untouched if there is one, so handlers can call it freely. For offset,
// thickness and edge capacitance, -1 marks a value not given, which lets a given 0 still be filed.
LefReaderState *lef_init() {
  if (lefG) return lefG;
  lefG = YCALLOC(1, LefReaderState);
  lefG->cap_scale = LEF_CAPACITANCE_SCALE;
  lefG->res_scale = 1.0;
  lefG->via_resistance = -1.0;
  lefG->edge_capacitance = lefG->offset = lefG->thickness = lefG->min_area = -1.0;
  lefG->length_threshold = lefG->threshold_spacing = -1.0;
  lefG->port_number = 1;
  found_min_featureG = 0;
  return lefG;
}

void lef_end() {
  if (!lefG) return;
  if (lefG->via_landing) {
    YFREE(lefG->via_landing);
    lefG->via_landing = nullptr;
  }
  if (lefG->ranges) {
    Yinterval_free(lefG->ranges, Ymalloc_free, nullptr);
    lefG->ranges = nullptr;
  }
}

void lef_free() {
  if (!lefG) return;
  lef_end();
  for (int i = 1; i <= lefG->via_layers; ++i)
    if (lefG->via_shapes[i]) Ytile_free(lefG->via_shapes[i]);
  // Slot 0 is unused: shapes are indexed by layer id from 1.
  if (lefG->via_shapes) YFREE(lefG->via_shapes);
  for (LefSpacingEntry *list : {lefG->enclosed_areas, lefG->cut_spacings})
    while (list) {
      LefSpacingEntry *next = list->next;
      YFREE(list);
      list = next;
    }
  YFREE(lefG);
  lefG = nullptr;
}

int lef_line() { return lefG && lefG->tokenizer ? lefG->tokenizer->line + 1 : 0; }

void lef_set_line_func(int (*func)()) { Yreadpar_line_func(func); }

int read_lef(const char *filename) {
  LEF_yydebug = 0;
  FILE *file = Yfile_open(filename, "Zr", YFILE_REPORT);
  if (!file) return -1;
  LefReaderState *state = lef_init();
  undefined_layersS.clear();
  state->tokenizer = Ylef_lexer_create(filename, file);
  lef_set_line_func(lef_line);
  int result = LEF_yyparse(state->tokenizer);
  lef_set_line_func(Yrules_line);
  lef_free_shapes();
  ldlex_free(state->tokenizer);
  // lef_line reads through this pointer, so it must not outlive the lexer.
  state->tokenizer = nullptr;
  Yfile_close(file);
  lef_free();
  // A nonzero parser result is kept as it is.
  if (!result && !undefined_layersS.empty()) result = 1;
  undefined_layersS.clear();
  return result;
}

void LEF_yyerror(LefDefLexer *lexer, const char *text) { ldlex_syntax_error(lexer, "readlef", text); }

int LEF_yywrap() { return 1; }

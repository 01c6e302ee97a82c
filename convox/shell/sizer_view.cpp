// The window's sizer view: the sizer's layers after an execution, each in
// its own colour, the window fitted to their shapes, and the iclayers
// command of the view.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "gds.h"
#include "pictrel.h"
#include "shell.h"
#include "sizer.h"
#include "window.h"
#include "ymalloc.h"
#include "ystring.h"
#include "ytile.h"

namespace {

// A sizer layer's display state lives in one word, colour_index: the bit kVisible says whether it
// is shown, the other bits hold its colour slot. After an execution sizer_calc_window fits the
// window to the solid tiles, then colours and shows the layers whose slot is still 0. sizer_draw
// later hands the tiles of the shown layers to the window with that slot. The iclayers command
// reads and changes the same word and the layer's colour and stipple strings; a changed string
// reaches the drawing only through sizer_assign_colour. Layer ids run from 1.
constexpr unsigned kVisible = 0x80000000u;

sizer_layer *layer_at(int id) {
  // The state is tested before its count is read, so without a sizer state the result is null, as
  // it is for 0 or an id past layer_count.
  return sizer_stateG && id >= 1 && id <= sizer_stateG->layer_count ? sizer_stateG->layers[id] : nullptr;
}

void draw_tile(const YRECT &r, void *colour) {
  // The colour is a plain int that sizer_draw packed into the pointer; it must not be
  // dereferenced.
  _ICdrawRect(r.x1, r.y1, r.x2, r.y2, static_cast<int>(reinterpret_cast<intptr_t>(colour)), nullptr);
}

// The unbounded tiles of a NOT result stretch past the 32-bit range.
void extend_box(const YRECT &r, void *data) {
  // Such a tile is left out whole, not clipped, so it cannot stretch the window.
  if (r.x1 < INT_MIN || r.x2 > INT_MAX) return;
  double *box = static_cast<double *>(data);
  box[0] = std::min(box[0], r.x1), box[1] = std::min(box[1], r.y1);
  box[2] = std::max(box[2], r.x2), box[3] = std::max(box[3], r.y2);
}

// The old string is freed before the new one is cloned, so text must not point into the string
// being replaced.
void replace_text(char *&field, const char *text) {
  if (field) Ymalloc_free(field);
  field = Ystrclone(text);
}

}  // namespace

int sizer_layer_colour(int id) {
  const sizer_layer *layer = layer_at(id);
  return layer ? static_cast<int>(layer->colour_index & ~kVisible) : 0;
}

// An unknown id gives 0, the same answer as a hidden layer.
int sizer_layer_state(int id) {
  const sizer_layer *layer = layer_at(id);
  return layer && (layer->colour_index & kVisible) ? 1 : 0;
}

void sizer_layer_control(int id, int on) {
  sizer_layer *layer = layer_at(id);
  if (!layer) return;
  // Only the shown bit changes, so a hidden layer keeps its slot and comes back in the same
  // colour.
  layer->colour_index = on ? layer->colour_index | kVisible : layer->colour_index & ~kVisible;
  ICforceRedraw();
}

void sizer_assign_colour(sizer_layer *layer) {
  // Only missing strings get a default, so a colour set earlier survives; both must exist before
  // the slot is looked up.
  if (!layer->stipple) layer->stipple = Ystrclone("gray50");
  if (!layer->colour) layer->colour = Ystrclone(gds_layer_defcolor(layer->id));
  const unsigned slot = static_cast<unsigned>(gds_colour_slot(layer->colour, layer->stipple)) & ~kVisible;
  // The shown bit is carried over: 0x80000003 with the new slot 5 becomes 0x80000005, and a hidden
  // layer stays hidden.
  layer->colour_index = (layer->colour_index & kVisible) | slot;
}

void sizer_show_new_layers() {
  for (int id = 1; id <= sizer_numlayers(); id++) {
    sizer_layer *layer = layer_at(id);
    // A nonzero slot marks a layer that was coloured before. It is skipped, so one the user has
    // hidden is not shown again by the next execution.
    if (layer->colour_index & ~kVisible) continue;
    sizer_assign_colour(layer);
    sizer_layer_control(id, 1);
  }
}

// The shapes of every layer with a result, shown or not.
void sizer_calc_window() {
  if (sizer_numlayers() < 1) return;
  // The box starts inside out, so the first tile sets all four sides. With no tile it stays
  // inverted and the test below leaves the window as it was.
  double box[4] = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int id = 1; id <= sizer_numlayers(); id++) sizer_each_solid(layer_at(id), extend_box, box);
  if (box[0] < box[2] && box[1] < box[3]) frame_world_window(box[0], box[1], box[2], box[3]);
  sizer_show_new_layers();
}

// Only full-width drawing shows the layers.
void sizer_draw(int mode) {
  if (mode != 2) return;
  for (int id = 1; id <= sizer_numlayers(); id++)
    if (sizer_layer_state(id))
      sizer_each_solid(layer_at(id), draw_tile, reinterpret_cast<void *>(static_cast<intptr_t>(sizer_layer_colour(id))));
}

int iclayers_usage() {
  Ymessage_print2(YMSG_ERROR, "iclayers", "Wrong # of args!\n");
  for (const char *line :
       {"iclayers get - returns the names of all the layers.\n", "iclayers number - returns number of layers.\n",
        "iclayers name <layerid> - returns layer string.\n", "iclayers id <layerName> - returns layerid.\n",
        "iclayers color {<layerid>|<layerName>} - returns layer color.\n",
        "iclayers color {<layerid>|<layerName>} <color> - sets layer color.\n",
        "iclayers direction {<layerid>|<layerName>} - returns direction of layer.\n",
        "iclayers type {<layerid>|<layerName>} - returns type of layer.\n",
        "iclayers draw {<layerid>|<layerName>} - draw the layer.\n",
        "iclayers ignore {<layerid>|<layerName>} - do not draw layer.\n",
        "iclayers state {<layerid>|<layerName>} - returns 1 if layer is drawn.\n",
        "iclayers stipple <layerid> - returns the stipple bitmap for a layer\n",
        "iclayers stipple <layerid> <bitmap> - set the layer bitmap\n",
        "This routine returns information about layers.\n"})
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

namespace {

// TCL_VOLATILE makes Tcl copy the text, which callers often pass as a temporary.
void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

// A layer id written as a number; 0 for any other word.
int sizer_layer_number(const char *word) {
  const int n = Ystr_isa_integer(word) ? atoi(word) : 0;
  return n >= 1 && n <= sizer_numlayers() ? n : 0;
}

// A layer word: a sizer layer's name (with its version), else its id.
int sizer_layer_word(const char *word) {
  // The name is tried first, so a layer whose name is a number wins over the id of that number.
  const int id = sizer_layer2id(word);
  return id >= 1 ? id : sizer_layer_number(word);
}

}  // namespace

int sizer_layer_func(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || argc > 5 || (argc == 2 && !strcmp(argv[1], "-help"))) return iclayers_usage();
  const std::string_view word = argv[1];
  char name[300];
  if (word == "number") return set_result(interp, std::to_string(sizer_numlayers())), TCL_OK;
  if (word == "get" && argc == 2) {
    Tcl_ResetResult(interp);
    for (int id = 1; id <= sizer_numlayers(); id++) Tcl_AppendElement(interp, sizer_id2layer(id, name));
    return TCL_OK;
  }
  if (argc == 3 && word == "id") return set_result(interp, std::to_string(sizer_layer2id(argv[2]))), TCL_OK;
  if (argc >= 3 && word == "type") return set_result(interp, "BASE"), TCL_OK;
  if (argc == 3 && (word == "spacing" || word == "width")) return set_result(interp, "-"), TCL_OK;
  if (argc >= 3 && word == "direction") return set_result(interp, "orthogonal"), TCL_OK;
  // Words and counts are settled before the lookup, so argv[2] exists from here on and a bad word
  // gives a syntax error, not a missing layer.
  const bool known = (argc == 3 && (word == "name" || word == "draw" || word == "ignore" || word == "state")) ||
                     (argc >= 3 && (word == "color" || word == "colorstipple" || word == "stipple"));
  if (!known) return set_result(interp, "ERROR[iclayers]:syntax error.\n"), TCL_ERROR;
  // The name query takes an id only; the other words accept a name or an id.
  const int id = word == "name" ? sizer_layer_number(argv[2]) : sizer_layer_word(argv[2]);
  if (!id) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR:layer not found:%s #layers:%d\n", argv[2], sizer_numlayers()));
    return TCL_ERROR;
  }
  sizer_layer *layer = layer_at(id);
  if (word == "name") return set_result(interp, sizer_id2layer(id, name)), TCL_OK;
  if (word == "draw" || word == "ignore") return sizer_layer_control(id, word == "draw"), Tcl_ResetResult(interp), TCL_OK;
  if (word == "state") return set_result(interp, sizer_layer_state(id) ? "1" : "0"), TCL_OK;
  if (word == "color") return set_result(interp, layer->colour ? layer->colour : ""), TCL_OK;
  // Both strings are replaced before the slot is worked out once from the pair. With fewer words
  // nothing changes and the current pair is reported.
  if (word == "colorstipple" && argc == 5) {
    replace_text(layer->colour, argv[3]);
    replace_text(layer->stipple, argv[4]);
    sizer_assign_colour(layer);
  }
  if (word == "stipple" && argc == 4) {
    replace_text(layer->stipple, argv[3]);
    sizer_assign_colour(layer);
  }
  // Read after the changes above, so the reply shows the new stipple.
  const std::string path = stipple_path(layer->stipple);
  if (word == "stipple") return set_result(interp, path), TCL_OK;
  return set_result(interp, std::string(layer->colour ? layer->colour : "") + " " + path), TCL_OK;
}

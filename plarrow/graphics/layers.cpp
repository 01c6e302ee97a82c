// The window's layer command: names, colours, stipples, types, widths,
// spacings and directions of the layers, and which layers are drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics.h"
#include "model.h"
#include "iclayer_color.h"
#include "pictrel.h"
#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

// Answers the layer command by sorting its words into three groups: the number and scaling
// questions that need no layer, the colour and stipple words that take a layer by name or number,
// and the rest, which take a number alone. The lookup helpers return 0 after leaving a message in
// the interpreter's result, so iclayers_func just returns TCL_ERROR after them. Directions of
// routing layers are read and set in techG, and the drawn flags live in layer_drawnG, which
// init_draw sizes; other facts are asked of the technology readers.
constexpr const char *kUsage[] = {
    "iclayers number - returns number of layers.\n",
    "iclayers name <layerid> - returns layer string.\n",
    "iclayers color <layerid> - returns layer color.\n",
    "iclayers direction <layerid> - returns direction of layer.\n",
    "iclayers direction <layerid> [horizontal|vertical|minimal|orthogonal] - returns direction of layer.\n",
    "                   - returns direction of layer.\n",
    "iclayers type <layerid> - returns type of layer.\n",
    "iclayers draw <layerid> - draw the layer.\n",
    "iclayers ignore <layerid> - do not draw layer.\n",
    "iclayers scaling - returns internal scaling.\n",
    "iclayers state <layerid> - returns 1 if layer is drawn.\n",
    "This routine returns information about layers.\n",
};

// TCL_VOLATILE makes Tcl take its own copy of the text, which it must, since callers pass
// temporaries and stack buffers that die on return.
int result(Tcl_Interp *interp, const std::string &text, int code = TCL_OK) {
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
  return code;
}

std::string printed(const char *format, int a, int b) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// A layer id word: in range, else 0 with the message in the result.
int layer_id(Tcl_Interp *interp, const char *word) {
  // A word that is no number reads as 0 and fails the range test, since ids start at 1.
  const int id = atoi(word), n = Yreadpar_numlayers();
  if (id >= 1 && id <= n) return id;
  result(interp, printed("ERROR:layer id is out of bounds:%d #layers:%d\n", id, n));
  return 0;
}

// A layer by name (looked up without messages) or by number.
int named_layer(Tcl_Interp *interp, const char *word) {
  // The name is tried before the number, so a layer whose name is itself a number wins over the
  // layer with that id.
  const int id = _Yreadpar_layer2id(word, 0);
  if (id >= 1) return id;
  char *end;
  const long n = strtol(word, &end, 10);
  // The whole word must be a number: for "3x" the scan stops at the x and the word is refused, and
  // an empty word is refused by the first test.
  if (*word && !*end && n >= 1 && n <= Yreadpar_numlayers()) return static_cast<int>(n);
  char buffer[512];
  snprintf(buffer, sizeof buffer, "ERROR:layer not found:%s #layers:%d\n", word, Yreadpar_numlayers());
  result(interp, buffer);
  return 0;
}

std::string color_of(int id) { return IClayer_color_name(id); }

std::string stipple_of(int id) {
  const char *stipple = Yreadpar_layer_stipple(id);
  return stipple && *stipple ? stipple : "none";
}

std::string user_length(double value) {
  // A negative value means there is no length to give and is answered with a dash.
  if (value < 0) return "-";
  char buffer[64];
  return Yscale_out_string(buffer, value, 0);
}

const char *type_name(int type) {
  static const struct {
    const char *name;
    int bit;
  } kTypes[] = {{"METAL", 0x2},   {"POLY", 0x4},     {"PDIFF", 0x8}, {"NDIFF", 0x10}, {"CUT", 0x20},
                {"BOUNDARY", 0x1000}, {"ROUTING", 0x40}, {"BASE", 0x80}, {"NWELL", 0x100}, {"PWELL", 0x200}};
  // The first matching row wins, so the table order matters: a type of 0x42 has both the METAL and
  // ROUTING bits and is reported as METAL.
  for (const auto &t : kTypes)
    if (type & t.bit) return t.name;
  return "";
}

// Serves both ways, word to code when setting and code to word when reading. The "none" row is for
// setting; reading skips its zero code and reaches the same word by its fallback.
const struct {
  const char *name;
  int code;
} kDirections[] = {{"horizontal", 1}, {"vertical", 2}, {"orthogonal", 3}, {"minimal", 0x10}, {"none", 0}};

int direction(Tcl_Interp *interp, int argc, const char *argv[], int id) {
  // Zero stands for a layer without an entry in techG's direction table, either because no
  // technology is loaded or because the layer is not a routing layer.
  const int index = techG && (Yreadpar_id2type(id) & YLAYER_ROUTING) ? routing_index(id) : 0;
  // A fourth word asks for a change, which is refused for a layer without a routing index. An
  // unknown direction word leaves the stored code as it was.
  if (argc == 4) {
    if (!index) {
      Ymessage_print2(YMSG_ERROR, "iclayers", "cannot change direction of non-routing layer.\n");
      return TCL_ERROR;
    }
    for (const auto &d : kDirections)
      if (!strcmp(argv[3], d.name)) {
        techG->direction[index] = d.code;
        return result(interp, d.name);
      }
    return result(interp, std::string("ERROR:unknown direction:") + argv[3], TCL_ERROR);
  }
  if (index) {
    for (const auto &d : kDirections)
      if (d.code && techG->direction[index] == d.code) return result(interp, d.name);
    return result(interp, "none");
  }
  static const char *const kOther[] = {"unknown", "none", "horizontal", "vertical", "orthogonal"};
  const int code = Yreadpar_layer_direction(Yreadpar_id2layer(id));
  // The names are shifted by one to make room for code -1: -1 gives "unknown", 0 gives "none" and
  // 3 gives "orthogonal". Codes outside that range also read as "unknown".
  return result(interp, code >= -1 && code <= 3 ? kOther[code + 1] : "unknown");
}

}  // namespace

int iclayers_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || argc > 5 || (argc == 2 && !strcmp(argv[1], "-help"))) {
    Ymessage_print2(YMSG_ERROR, "iclayers", "Wrong # of args!\n");
    for (const char *line : kUsage) Ymessage_print2(YMSG_ERROR, nullptr, "%s", line);
    return TCL_ERROR;
  }
  const char *w = argv[1];
  if (!strcmp(w, "number")) return result(interp, std::to_string(Yreadpar_numlayers()));
  // Four letters are compared, so "scal" is enough.
  if (!strncmp(w, "scaling", 4)) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%f", Yscale_get());
    return result(interp, buffer);
  }
  const bool by_name = !strcmp(w, "color") || !strcmp(w, "colorstipple") || !strcmp(w, "stipple");
  // Without a layer word these three subcommands drop through to the syntax error below, because
  // kByNumber does not list them.
  if (by_name && argc >= 3) {
    const int id = named_layer(interp, argv[2]);
    if (!id) return TCL_ERROR;
    if (!strcmp(w, "color")) {
      if (argc >= 4) Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, argv[3]);
      return result(interp, color_of(id));
    }
    if (!strcmp(w, "stipple")) {
      if (argc >= 4) {
        Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, argv[3]);
        IClayer_color(id);
      }
      return result(interp, stipple_of(id));
    }
    // A change needs both the colour and the stipple; with one of them given the command just
    // reports the present pair.
    if (argc == 5) {
      Yrules_modify_idlayer(id, YLAYER_MOD_COLOR, argv[3]);
      Yrules_modify_idlayer(id, YLAYER_MOD_STIPPLE, argv[4]);
      IClayer_color(id);
    }
    return result(interp, color_of(id) + " " + stipple_of(id));
  }
  static const char *const kByNumber[] = {"name", "type", "spacing", "width", "direction", "draw", "ignore", "state"};
  bool known = false;
  for (const char *k : kByNumber) known |= !strcmp(w, k);
  if (!known || argc < 3) return result(interp, "ERROR[iclayers]:syntax error.\n", TCL_ERROR);
  const int id = layer_id(interp, argv[2]);
  if (!id) return TCL_ERROR;
  const char *name = Yreadpar_id2layer(id);
  if (!strcmp(w, "name")) return result(interp, name ? name : "");
  if (!strcmp(w, "type")) return result(interp, type_name(Yreadpar_id2type(id)));
  if (!strcmp(w, "spacing")) return result(interp, user_length(_Yreadpar_spacing(name, name, 0)));
  if (!strcmp(w, "width")) return result(interp, user_length(Yreadpar_width(name)));
  if (!strcmp(w, "direction")) return direction(interp, argc, argv, id);
  if (!strcmp(w, "state")) return result(interp, layer_drawn(id) ? "1" : "0");
  // Only "draw" and "ignore" get this far, so the first letter tells them apart. Before init_draw
  // has filled layer_drawnG the size test fails and the command changes nothing.
  if (id < static_cast<int>(layer_drawnG.size())) layer_drawnG[id] = w[0] == 'd';
  Tcl_ResetResult(interp);
  return TCL_OK;
}

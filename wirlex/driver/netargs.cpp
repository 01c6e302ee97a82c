// Net and layer words of the router's commands, and the routing-object
// commands made by the net command's "routing <net> -object".
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "driver.h"
#include "input.h"
#include "rules.h"
#include "timing.h"
#include "ystring.h"
#include "ymalloc.h"
#include "ymessage.h"

// The text is read as a Tcl list of a name and an optional group number: "clk 3" looks up clk in
// group 3, while "clk" alone passes -1 as the group. A malformed list gives 0 and leaves Tcl's
// error in the interpreter.
int tcl_parse_net(Tcl_Interp *interp, const char *text) {
  int count = 0;
  const char **elements = nullptr;
  if (Tcl_SplitList(interp, text, &count, &elements) != TCL_OK) return 0;
  const char *name = count >= 1 ? elements[0] : nullptr;
  int group = count >= 2 ? atoi(elements[1]) : -1;
  int index = ICnet_index(name, group);
  // Tcl_SplitList puts the strings in the same block as the array, so name dies with this call and
  // the lookup has to come first.
  Tcl_Free(reinterpret_cast<char *>(elements));
  return index;
}

// The word is tried as a name before it is tried as a number, so a net named "12" wins over net
// index 12. Zero means failure, with the message already printed; out_of_bounds must be a format
// taking one int.
int net_index_word(Tcl_Interp *interp, const char *routine, const char *word, const char *out_of_bounds) {
  int net = tcl_parse_net(interp, word);
  Tcl_ResetResult(interp);
  if (net) return net;
  char *end = nullptr;
  long n = strtol(word, &end, 10);
  // The whole word must be a decimal number: "12x" and "0" are reported as not found, while "-3"
  // goes on to the bounds message.
  if (end == word || *end || n == 0) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find net:%s\n", word);
    return 0;
  }
  if (n < 1 || n > numnetsG) {
    Ymessage_print2(YMSG_ERROR, routine, out_of_bounds, static_cast<int>(n));
    return 0;
  }
  return static_cast<int>(n);
}

namespace {

constexpr double kPlane = 8796093022208.0;  // 2^43

}  // namespace

// A routing object is a Tcl command whose client data is its array of planes. The array returned
// is the command's own, not a copy, so changes made through it change the object.
YTILEPLANE **routing_object_planes(Tcl_Interp *interp, const char *routine, const char *name) {
  Tcl_CmdInfo info;
  // Comparing the command's procedure comes before the cast, because another command's client data
  // would be something other than planes.
  if (!Tcl_GetCommandInfo(interp, name, &info) || info.proc != routing_object_func) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not find routing object: %s\n", name);
    return nullptr;
  }
  if (!info.clientData) {
    Ymessage_print2(YMSG_ERROR, routine, "Routing object is null: %s\n", name);
    return nullptr;
  }
  return static_cast<YTILEPLANE **>(info.clientData);
}

namespace {

// A subcommand given with the wrong number of words: the message, false.
bool arity(int argc, int want, const char *name, const char *format) {
  // The count includes the command's own name, so "-=" with its one operand wants 3, and free and
  // dump want 2.
  if (argc == want) return true;
  Ymessage_print2(YMSG_ERROR, name, format, name);
  return false;
}

void usage(const char *name) {
  Ymessage_print(YMSG_ERROR, name, "Wrong # of args!\n");
  Ymessage_print2(YMSG_ERROR, nullptr, "%s dump - list routing objects\n", name);
  Ymessage_print2(YMSG_ERROR, nullptr, "%s free - free the routing object\n", name);
  Ymessage_print2(YMSG_ERROR, nullptr,
                  "%s -= <routing_object> - subtract given routing object fom the first object.\n", name);
  Ymessage_print(YMSG_ERROR, nullptr,
                 "The routing object can be used as an argument to the icnet prerouting command.\n");
}

}  // namespace

// The client data argument is ignored: the planes are found again through argv[0], so the object
// and a "-=" operand pass the same checks. Planes run from 1 to nlayers, and an entry may be null.
int routing_object_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  const char *name = argv[0];
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    usage(name);
    return TCL_ERROR;
  }
  int nlayers = router_tech()->nlayers;
  YRECT all{-kPlane, -kPlane, kPlane, kPlane};
  if (strcmp(argv[1], "-=") == 0) {
    if (!arity(argc, 3, name, "Wrong # of args to the %s -= command!\n")) return TCL_ERROR;
    YTILEPLANE **other = routing_object_planes(interp, name, argv[2]);
    YTILEPLANE **planes = other ? routing_object_planes(interp, name, name) : nullptr;
    if (!planes) return TCL_ERROR;
    for (int l = 1; l <= nlayers; l++) {
      if (!planes[l] || !other[l]) continue;
      // The rectangles are collected before the first cut, since both names may mean the same
      // object and cutting would then alter the plane being enumerated.
      std::vector<YRECT> cut;
      for (YTILE *t = Ytile_enumerate(other[l], &all, nullptr); t; t = Ytile_enumerate(other[l], &all, t))
        if (t->data) {
          YRECT r;
          Ytile_rect_orient(other[l], t, &r);
          cut.push_back(r);
        }
      // A tile with null data counts as empty, here and in dump, so laying null data over a
      // rectangle removes it from the plane.
      for (YRECT r : cut) Ytile_add(planes[l], &r, nullptr);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (strcmp(argv[1], "free") == 0) {
    if (!arity(argc, 2, name, "Wrong # of args to the %s free!\n")) return TCL_ERROR;
    YTILEPLANE **planes = routing_object_planes(interp, name, name);
    if (!planes) return TCL_ERROR;
    for (int l = 1; l <= nlayers; l++)
      if (planes[l]) Ytile_free(planes[l]);
    // The planes go before the array that holds them, and the command goes last. Its client data
    // dangles in between, so no lookup of the name may be put there.
    Yvector_free(planes, 1, sizeof(YTILEPLANE *));
    Tcl_DeleteCommand(interp, name);
    Tcl_ResetResult(interp);
    return TCL_OK;
  }
  if (strcmp(argv[1], "dump") == 0) {
    if (!arity(argc, 2, name, "Wrong # of args to the %s dump!\n")) return TCL_ERROR;
    YTILEPLANE **planes = routing_object_planes(interp, name, name);
    if (!planes) return TCL_ERROR;
    Tcl_ResetResult(interp);
    for (int l = 1; l <= nlayers; l++) {
      if (!planes[l]) continue;
      for (YTILE *t = Ytile_enumerate(planes[l], &all, nullptr); t; t = Ytile_enumerate(planes[l], &all, t)) {
        auto *d = static_cast<TILEDATA *>(t->data);
        if (!d) continue;
        YRECT r;
        Ytile_rect_orient(planes[l], t, &r);
        // Each coordinate needs its own buffer because all four strings are used in one
        // expression.
        char x1[64], y1[64], x2[64], y2[64];
        std::string element = std::string(Yscale_out_string(x1, r.x1, 0)) + " " + Yscale_out_string(y1, r.y1, 0) +
                              " " + Yscale_out_string(x2, r.x2, 0) + " " + Yscale_out_string(y2, r.y2, 0) + " " +
                              router_layer_name(d->layer);
        Tcl_AppendElement(interp, element.c_str());
      }
    }
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, name, "Unknown/unsupported option to the %s command!\n", name);
  return TCL_ERROR;
}

// A layer name wins over a number, and 0 means neither. A number is not checked against the layer
// count, so callers must do that before indexing with it.
int layer_word_id(const char *word) {
  int id = _Yreadpar_layer2id(word, 0);
  if (id < 1) id = Ystr_isa_integer(word) ? atoi(word) : 0;
  return id;
}

int layer_routing_index(int id) {
  int index = router_tech()->layer_index[id];
  return index >= 1 && index <= router_tech()->nrouting ? index : 0;
}

// There are three outcomes: -1 after a message, 0 for a valid layer outside the routing layers,
// and otherwise an index from 1 to nrouting. The range test must precede layer_routing_index,
// which indexes its table unchecked.
int net_layer_word(const char *word) {
  int id = layer_word_id(word), layers = router_tech()->nlayers;
  if (id < 1 || id > layers) {
    Ymessage_print2(YMSG_ERROR, "icnet", "layer [%s] is invalid or out of bounds #layers:%d\n", word, layers);
    return -1;
  }
  return layer_routing_index(id);
}

bool word_prefix(const char *word, const char *option, size_t letters) { return strncmp(word, option, letters) == 0; }

// Zero letters asks for a match of the whole word, whereas in word_prefix zero letters matches
// everything.
bool word_prefix_nocase(const char *word, const char *option, size_t letters) {
  return letters ? strncasecmp(word, option, letters) == 0 : strcasecmp(word, option) == 0;
}

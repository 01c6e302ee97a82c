// The gds2 view's own iclayers and icnet: the layers are the library's
// layer-map entries numbered in layer:datatype order, the nets are the
// label nets of the shown structure, built at the first icnet that needs
// them and released when the view is left.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "gds.h"
#include "pictrel.h"
#include "quaddle.h"
#include "shell.h"
#include "window.h"
#include "ymessage.h"
#include "yrules.h"

namespace {

// TCL_VOLATILE makes Tcl copy the text before this returns, so callers may pass a temporary such
// as the result of std::to_string.
void set_result(Tcl_Interp *interp, const std::string &text) {
  Tcl_SetResult(interp, const_cast<char *>(text.c_str()), TCL_VOLATILE);
}

std::string pair_text(const gds_layer_entry *e) { return std::to_string(e->layer) + ":" + std::to_string(e->datatype); }

// Order positions follow the entries: rebuilt whenever entries came or went.
void keep_order(gds_library *lib) {
  if (lib->entry_count != lib->ordered_count) gds_order_layers();
}

// The first technology layer whose GDS2 number is the entry's pair; null
// when none is.
const char *alias_of(const gds_layer_entry *e) {
  if (!Yrules_exist()) return nullptr;
  // Layer ids run from 1 up to and including Yreadpar_numlayers(). Layers with no GDS2 text, or
  // text that does not parse, are passed over, and when two layers carry the same pair the lower
  // id wins.
  for (int id = 1; id <= Yreadpar_numlayers(); id++) {
    const char *text = Yreadpar_idlayer_gds2(id);
    int layer = 0, datatype = 0;
    if (text && parse_layer_datatype(text, &layer, &datatype) && layer == e->layer && datatype == e->datatype)
      return Yreadpar_id2layer(id);
  }
  return nullptr;
}

// The old text is freed before the new one is cloned, so text must not point into field itself;
// the callers pass argument words.
void replace_text(char *&field, const char *text) {
  gds_free(field);
  field = gds_clone(text);
}

}  // namespace

// Words about the whole table are answered first, each with its own return; the rest name one
// layer by position and share the lookup that sets e. Every branch that reads ordered or
// order_position calls keep_order first, because the positions are only usable once the ordering
// matches the entries.
int gds_layer_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || argc > 5 || (argc == 2 && !strcmp(argv[1], "-help"))) return iclayers_usage();
  gds_library *lib = gds_init();
  const std::string_view word = argv[1];
  Tcl_ResetResult(interp);
  if (word == "gds") return layer_func(data, interp, argc, argv);
  if (word == "number") return keep_order(lib), set_result(interp, std::to_string(lib->entry_count)), TCL_OK;
  if (word == "get" && argc == 2) {
    keep_order(lib);
    // Slots of ordered are used from 1, so the i-th element listed is the layer that the other
    // subcommands reach with the number i.
    for (int i = 1; i <= lib->ordered_count; i++) Tcl_AppendElement(interp, pair_text(lib->ordered[i]).c_str());
    return TCL_OK;
  }
  if (word == "aliases_exist") {
    bool any = false;
    for (int id = 1; Yrules_exist() && id <= Yreadpar_numlayers() && !any; id++) any = Yreadpar_idlayer_gds2(id);
    return set_result(interp, any ? "1" : "0"), TCL_OK;
  }
  if (word == "alias_type") return set_result(interp, "zorvex"), TCL_OK;
  if (word == "id" && argc == 3) {
    int layer = 0, datatype = 0;
    keep_order(lib);
    // Text that is not a pair and a pair without an entry both answer 0, which no layer can have
    // since positions start at 1.
    const gds_layer_entry *e =
        parse_layer_datatype(argv[2], &layer, &datatype) ? gds_find_layertype(layer, datatype) : nullptr;
    return set_result(interp, std::to_string(e ? e->order_position : 0)), TCL_OK;
  }
  const bool three = argc == 3 && (word == "name" || word == "spacing" || word == "width" || word == "draw" ||
                                   word == "ignore" || word == "state");
  const bool more = argc >= 3 && (word == "alias" || word == "color" || word == "colorstipple" ||
                                  word == "stipple" || word == "type" || word == "direction");
  if (!three && !more) return set_result(interp, "ERROR[iclayers]:syntax error.\n"), TCL_ERROR;
  keep_order(lib);
  const long id = strtol(argv[2], nullptr, 10);
  // strtol gives 0 for a word without leading digits, so such words fail the lower bound. The test
  // against ordered_count keeps the index inside ordered even if fewer entries were ordered than
  // the library holds.
  if (id < 1 || id > lib->entry_count || id > lib->ordered_count) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR:layer not found:%s #layers:%d\n", argv[2], lib->entry_count));
    return TCL_ERROR;
  }
  gds_layer_entry *e = lib->ordered[id];
  if (word == "alias") {
    const char *name = alias_of(e);
    return set_result(interp, name ? name : "-"), TCL_OK;
  }
  if (word == "name") return Tcl_AppendElement(interp, pair_text(e).c_str()), TCL_OK;
  if (word == "type") return set_result(interp, "BASE"), TCL_OK;
  if (word == "spacing" || word == "width") return set_result(interp, "-"), TCL_OK;
  if (word == "direction") return set_result(interp, "orthogonal"), TCL_OK;
  if (word == "state") return set_result(interp, e->visible ? "1" : "0"), TCL_OK;
  if (word == "draw" || word == "ignore") {
    e->visible = word == "draw";
    ICforceRedraw();
    return TCL_OK;
  }
  if (word == "color") return set_result(interp, e->colour ? e->colour : ""), TCL_OK;
  // Only the five-word form sets anything; shorter forms fall through to the query at the end. The
  // stipple path is worked out after both setters, so a setting call answers with the new values.
  if (word == "colorstipple" && argc == 5) {
    replace_text(e->colour, argv[3]);
    replace_text(e->stipple, argv[4]);
    gds_set_layer_color(e, 1);
  }
  if (word == "stipple" && argc == 4) {
    replace_text(e->stipple, argv[3]);
    gds_set_layer_color(e, 1);
  }
  const std::string path = stipple_path(e->stipple);
  if (word == "stipple") return set_result(interp, path), TCL_OK;
  return set_result(interp, std::string(e->colour ? e->colour : "") + " " + path), TCL_OK;
}

namespace {

int net_usage() {
  Ymessage_print2(YMSG_ERROR, "icnet", "Wrong # of args!\n");
  for (const char *line : {"icnet index <pin_name> [kth]\n", "        Returns the net index given the pin name\n",
                           "icnet name <pin_number>\n", "        Returns the name given the net index\n",
                           "icnet number\n", "        Returns the number of pins of the model\n"})
    Ymessage_print2(YMSG_ERROR | YMSG_NOMARGIN, nullptr, "%s", line);
  return TCL_ERROR;
}

template <typename... Args>
int net_error(const char *format, Args... args) {
  Ymessage_print2(YMSG_ERROR, "icnet", format, args...);
  return TCL_ERROR;
}

// A net by its name, or by the name without its braces; 0 when none.
int net_named(const gds_net_context &nets, const char *name) {
  // The name is tried as written first, so a net whose stored name really has braces is still
  // found. The stored indices count from 1, which leaves 0 free to mean no net.
  auto it = nets.names.find(name);
  if (it == nets.names.end() && name[0] == '{') {
    char plain[4096];
    // The length test keeps the copy inside plain; a braced name of 4096 bytes or more is not
    // retried and counts as not found.
    if (strlen(name) < sizeof plain) it = nets.names.find(ICbase_adjust_tcl_name(name, plain));
  }
  return it == nets.names.end() ? 0 : it->second;
}

// A net's name is "<label>:<k>": the label, and the text after its last colon.
std::string_view label_of(std::string_view name) {
  const size_t colon = name.rfind(':');
  // Searching from the end keeps colons that belong to the label: "a:b:2" gives "a:b". The view
  // shares the storage of name and must not outlive it.
  return colon == std::string_view::npos ? name : name.substr(0, colon);
}

bool is_group_word(const char *w) { return w[0] == 'g' && !strncasecmp(w, "group", 5); }

}  // namespace

int gds_net_func(ClientData data, Tcl_Interp *interp, int argc, const char **argv) {
  if (argc < 2 || argc > 5 || !strcmp(argv[1], "-help")) return net_usage();
  auto *gc = static_cast<GraphicsContext *>(data);
  if (!gc) return net_error("No context information exists.\n");
  gds_structure *structure = gc->context == GC_GDS2 ? gds_find_struct(gc->structure.c_str()) : nullptr;
  if (!structure) return net_error("No gds information exists.\n");
  Tcl_ResetResult(interp);
  const char *word = argv[1];
  // Needs no nets, so it is answered before they are built. It must also stay ahead of
  // is_group_word, which matches any word starting with "group" and would take this one.
  if (!strcmp(word, "groupnames_defined")) return set_result(interp, "1"), TCL_OK;
  if (!gc->gds_nets) gc->gds_nets = new gds_net_context;
  gds_net_context &nets = *gc->gds_nets;
  // An empty list means that nothing was built yet or that the last build found no nets. The
  // context is cleared before building, and a structure without nets is tried again at the next
  // icnet.
  if (nets.list.empty()) {
    gds_free_context(&nets);
    gds_build_nets(&nets, structure);
    if (nets.list.empty()) return TCL_ERROR;
  }
  const int count = static_cast<int>(nets.list.size());
  if (!strcmp(word, "number")) return set_result(interp, std::to_string(count)), TCL_OK;
  if (is_group_word(word)) {
    if (argc != 3) return net_error("Improper arguments to %s group command.\n", argv[0]);
    int k = net_named(nets, argv[2]);
    // A name wins over a number: a net stored as "12" is found before 12 is read as an index. atoi
    // gives 0 for text without a number, which is reported as a missing net and not as a bad
    // index.
    if (!k && !(k = atoi(argv[2]))) return net_error("Could not find net:%s\n", argv[2]);
    if (k < 1 || k > count) return net_error("Net index is out of bounds:%d\n", k);
    const std::string_view name = nets.list[k - 1]->name, label = label_of(name);
    // For "clk:2" the label has 3 characters, so the suffix starts at 4 and the answer is "clk 2".
    // A name without a colon answers with suffix 0.
    const std::string suffix = label.size() < name.size() ? std::string(name.substr(label.size() + 1)) : "0";
    return set_result(interp, std::string(label) + " " + suffix), TCL_OK;
  }
  if (!strcmp(word, "name") || !strcmp(word, "index")) {
    if (argc < 3) return net_usage();
    if (word[0] == 'i') {
      const int k = net_named(nets, argv[2]);
      if (!k) return net_error("Could not find net:%s\n", argv[2]);
      return set_result(interp, std::to_string(k)), TCL_OK;
    }
    const int k = atoi(argv[2]);
    if (k < 1 || k > count) return net_error("Net index is out of bounds:%d\n", k);
    return Tcl_AppendElement(interp, std::string(label_of(nets.list[k - 1]->name)).c_str()), TCL_OK;
  }
  if (word[0] == 's' && !strcasecmp(word, "strlen")) {
    size_t longest = 0;
    // With a third word only the labels are measured, otherwise the whole names: "clk:2" counts as
    // 3 or as 5.
    for (const gds_net *net : nets.list)
      longest = std::max(longest, argc == 3 ? label_of(net->name).size() : strlen(net->name));
    return set_result(interp, std::to_string(longest)), TCL_OK;
  }
  return net_error("Unknown option:%s\n", word);
}

// The contents are released before the context itself is deleted. Clearing the pointer lets a
// second call return at once and makes the next icnet build the nets afresh.
void gds_leave_view(GraphicsContext *gc) {
  if (!gc->gds_nets) return;
  gds_free_context(gc->gds_nets);
  delete gc->gds_nets;
  gc->gds_nets = nullptr;
}

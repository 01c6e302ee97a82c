// The sizer's rule model: its single state, the layers (inputs and rule
// layers, each name in versions), the operation nodes, the output list, the
// cell names and the keepout definitions.
#include <cstdlib>
#include <cstring>

#include "gds.h"
#include "sizer.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrules.h"
#include "ytile.h"
#include "ytilemap.h"

// Builds and owns the rule model behind one heap-allocated state, which sizer_init creates on
// first use and sizer_free destroys. Rules become a graph of nodes: a layer points to the
// operation that makes it, and an operation points to the layers it works on. Layers also sit in a
// 1-based table where a repeated name takes the next version, so lookups choose between the newest
// and an exact version. Output entries and keepout definitions are kept sorted while they are
// inserted. Pointers handed out belong to the state and die with it.
sizer_state *sizer_stateG = nullptr;

namespace {

char *copy(const char *text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char *c = static_cast<char *>(Ymalloc_malloc(static_cast<long>(n)));
  memcpy(c, text, n);
  return c;
}

// Appends to a 1-based or 0-based vector of pointers, doubling from 50.
template <class T>
void append(T **&vector, int &count, int &capacity, T *item, int base) {
  // With base 1 slot 0 stays unused and has to be counted too: at capacity 50 the fiftieth item,
  // with count 49, already makes the vector grow to 100.
  if (count + base >= capacity) {
    int grown = capacity ? capacity * 2 : 50;
    auto *v = static_cast<T **>(Ymalloc_calloc(grown, sizeof(T *)));
    if (vector) memcpy(v, vector, sizeof(T *) * capacity);
    if (vector) Ymalloc_free(vector);
    vector = v;
    capacity = grown;
  }
  vector[base + count++] = item;
}

void release(void *p) {
  if (p) Ymalloc_free(p);
}

// Layers and operations both come from here, and s->nodes is the table sizer_free releases them
// from, so they must not be freed through another table. The state must exist before the call.
void *new_node(long size) {
  sizer_state *s = sizer_stateG;
  if (s->node_count == s->node_capacity) {
    s->node_capacity = s->node_capacity ? s->node_capacity * 2 : 256;
    // The realloc may move the table of pointers but not the nodes, so links between layers and
    // operations survive growth.
    s->nodes = static_cast<void **>(Ymalloc_realloc(s->nodes, s->node_capacity * static_cast<long>(sizeof(void *))));
  }
  void *node = Ymalloc_calloc(1, size);
  s->nodes[s->node_count++] = node;
  return node;
}

sizer_layer *new_layer(const char *name) {
  sizer_state *s = sizer_stateG;
  auto *layer = static_cast<sizer_layer *>(new_node(sizeof(sizer_layer)));
  layer->kind = SIZER_LAYER_NODE;
  layer->name = copy(name);
  if (name) {
    // Versions rise with the table index, so the search from the end meets the highest one first.
    // A first M1 keeps version 0, the next gets 1, then 2.
    for (int i = s->layer_count; i >= 1; --i)
      if (s->layers[i]->name && !strcmp(s->layers[i]->name, name)) {
        layer->version = s->layers[i]->version + 1;
        break;
      }
  }
  append(s->layers, s->layer_count, s->layer_capacity, layer, 1);
  // The count already includes the new layer, so its id is its own index: layers[id] is the layer
  // again.
  layer->id = s->layer_count;
  return layer;
}

// An operand that is an operation becomes an anonymous layer of its own.
sizer_layer *operand(void *node) {
  if (!node) return nullptr;
  // Both node types begin with their int kind, which is how an untyped pointer is told apart here.
  // The kind must stay the first member of both structs.
  if (*static_cast<int *>(node) == SIZER_LAYER_NODE) return static_cast<sizer_layer *>(node);
  auto *op = static_cast<sizer_op *>(node);
  sizer_layer *layer = new_layer(nullptr);
  layer->expression = op;
  // The link goes both ways, as in sizer_add_layer: from the layer to its expression and from the
  // operation to the layer that holds its result.
  op->result = layer;
  return layer;
}

sizer_layer *input_layer(const char *name) {
  sizer_state *s = sizer_stateG;
  // Version 0 is the first layer to take the name, whether a layer definition or a rule made it.
  for (int i = 1; i <= s->layer_count; ++i)
    if (s->layers[i]->name && !s->layers[i]->version && !strcmp(s->layers[i]->name, name)) return s->layers[i];
  return nullptr;
}

void add_input_layer(const char *name) {
  // Defining an input twice changes nothing. Without this test the second definition would become
  // version 1 of the name, with a plane of its own.
  if (input_layer(name)) return;
  sizer_layer *layer = new_layer(name);
  layer->plane = sizer_new_plane();
}

void free_output(sizer_output_entry *entry) {
  release(entry->name);
  release(entry->text);
  release(entry);
}

}  // namespace

void sizer_init() {
  if (!sizer_stateG) sizer_stateG = static_cast<sizer_state *>(Ymalloc_calloc(1, sizeof(sizer_state)));
}

void sizer_options(int flags) {
  sizer_init();
  // Bit 0 alone is taken from the flags; the other option bits keep their values. When set, it
  // makes sizer_layerout_init keep the output list.
  sizer_stateG->options = (sizer_stateG->options & ~1) | (flags & 1);
}

void sizer_free() {
  sizer_state *s = sizer_stateG;
  if (!s) return;
  Ytile_free(s->scratch1);
  Ytile_free(s->scratch2);
  // The planes and map handles are the sizer's alone: they go with it.
  for (int i = 1; i <= s->layer_count; ++i) {
    // What hangs on a layer has to go before the node loop below, which frees the layer itself and
    // leaves the entries of s->layers dangling.
    Ytile_free(s->layers[i]->plane);
    if (s->layers[i]->map) Ytilemap_free(s->layers[i]->map);
    release(s->layers[i]->name);
    release(s->layers[i]->colour);
    release(s->layers[i]->stipple);
  }
  for (long i = 0; i < s->node_count; ++i) release(s->nodes[i]);
  for (int i = 0; i < s->output_count; ++i) free_output(s->outputs[i]);
  for (int i = 0; i < s->keepout_count; ++i) {
    release(s->keepout_defs[i]->dueto);
    release(s->keepout_defs[i]->on);
    release(s->keepout_defs[i]);
  }
  release(s->cell_in);
  release(s->cell_out);
  release(s->nodes);
  release(s->layers);
  release(s->rules);
  release(s->outputs);
  release(s->keepout_defs);
  release(s);
  sizer_stateG = nullptr;
}

sizer_layer *sizer_add_layer(const char *name, void *expression, int rule) {
  sizer_init();
  // A rule needs an operation, so a bare layer is refused and no version of the name is used up. A
  // null expression is accepted and gives a layer without one.
  if (expression && *static_cast<int *>(expression) == SIZER_LAYER_NODE) {
    Ymessage_print2(YMSG_ERROR, "sizer_add_layer", "Invalid rule. Expected expression not layer:%s\n",
                    name ? name : "");
    return nullptr;
  }
  sizer_layer *layer = new_layer(name);
  auto *op = static_cast<sizer_op *>(expression);
  layer->expression = op;
  if (op) op->result = layer;
  // The rules table shares the layer's pointer with the layer table, so sizer_free releases just
  // its array.
  if (rule) append(sizer_stateG->rules, sizer_stateG->rule_count, sizer_stateG->rule_capacity, layer, 1);
  return layer;
}

sizer_layer *sizer_find_layer(const char *name) {
  sizer_state *s = sizer_stateG;
  if (!s || !name) return nullptr;
  // Going backwards finds the newest version. The text is compared whole, so a suffix such as ":1"
  // is not split off here as it is in sizer_layer2id.
  for (int i = s->layer_count; i >= 1; --i)
    if (s->layers[i]->name && !strcmp(s->layers[i]->name, name)) return s->layers[i];
  return nullptr;
}

sizer_op *sizer_bool_op(void *first, int code, void *second) {
  // NOT and MCR may stand with one operand; other codes need both. The test comes before operand
  // is called, so a refused operation leaves no anonymous layer behind.
  if (!first || (!second && code != SIZER_NOT && code != SIZER_MCR)) return nullptr;
  sizer_init();
  // The first operand is resolved before the second, so when both are operations the first gets
  // the lower layer id.
  sizer_layer *a = operand(first), *b = operand(second);
  auto *op = static_cast<sizer_op *>(new_node(sizeof(sizer_op)));
  op->kind = SIZER_OP_NODE;
  op->code = code;
  op->first = a;
  op->second = b;
  return op;
}

sizer_op *sizer_size_op(void *node, int code, double a, double b, int mask) {
  if (!node) return nullptr;
  // NOT is borrowed because sizer_bool_op accepts it without a second operand; the real code
  // replaces it at once.
  sizer_op *op = sizer_bool_op(node, SIZER_NOT, nullptr);
  op->code = code;
  op->a = a;
  op->b = b;
  op->mask = mask;
  return op;
}

void sizer_layer_def(const char *name) {
  sizer_init();
  sizer_state *s = sizer_stateG;
  if (name) {
    // A name without a layer id is tried as a layer and datatype pair. Layer 0 counts as a failed
    // parse, and then nothing is added.
    if (_Yreadpar_layer2id(name, 0) <= 0) {
      int layer = 0, datatype = 0;
      parse_layer_datatype(name, &layer, &datatype);
      if (layer == 0) {
        Ymessage_print2(YMSG_ERROR, "sizer_layer_def", "Layer is not defined.\n");
        return;
      }
      gds_layertype(layer, datatype);
    }
    add_input_layer(name);
    return;
  }
  // A null name means all layers with an id, but this works just on an empty table; once layers
  // exist it ends in a warning and changes nothing.
  if (s->layer_count) {
    Ymessage_print2(YMSG_WARNING, "sizer_layer_def", "Do not support delete of layers yet.\n");
    return;
  }
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (const char *layer = Yreadpar_id2layer(id)) add_input_layer(layer);
}

void sizer_layerout_init() {
  sizer_init();
  sizer_state *s = sizer_stateG;
  if (s->options & 1) return;
  for (int i = 0; i < s->output_count; ++i) free_output(s->outputs[i]);
  // The array and its capacity stay, so the next outputs reuse them.
  s->output_count = 0;
}

void sizer_output_layer(const char *name, const char *outname) {
  sizer_init();
  sizer_state *s = sizer_stateG;
  auto *entry = static_cast<sizer_output_entry *>(Ymalloc_calloc(1, sizeof(sizer_output_entry)));
  entry->name = copy(name);
  entry->text = copy(outname);
  entry->kind = 1;
  append(s->outputs, s->output_count, s->output_capacity, entry, 0);
  // After the last entry of an equal or smaller name.
  int i = s->output_count - 1;
  // The strict comparison keeps equal names in the order they were added. Adding B to A, C, C
  // moves both C entries up and gives A, B, C, C. Names must not be null here.
  while (i > 0 && strcmp(s->outputs[i - 1]->name, entry->name) > 0) {
    s->outputs[i] = s->outputs[i - 1];
    --i;
  }
  s->outputs[i] = entry;
}

void sizer_output_iclayers() {
  for (int id = 1; id <= Yreadpar_numlayers(); ++id)
    if (const char *layer = Yreadpar_id2layer(id)) sizer_output_layer(layer, Yreadpar_idlayer_gds2(id));
}

void sizer_input_cell(const char *name) {
  sizer_init();
  // The old name is freed before the new one is copied, so the argument must not be the stored
  // pointer itself. A null name clears the cell.
  release(sizer_stateG->cell_in);
  sizer_stateG->cell_in = copy(name);
}

void sizer_output_cell(const char *name) {
  sizer_init();
  release(sizer_stateG->cell_out);
  sizer_stateG->cell_out = copy(name);
}

void sizer_def_port(const char *, const char *) {}
void sizer_def_infer_port(const char *, const char *) {}

void sizer_def_keepout(const char *dueto, const char *on, double spacing) {
  sizer_init();
  sizer_state *s = sizer_stateG;
  // Definitions are ordered by on, then by dueto. A negative result means that the stored one
  // comes before the new pair.
  auto order = [&](const sizer_keepout_def *d) {
    int c = strcmp(d->on, on);
    return c ? c : strcmp(d->dueto, dueto);
  };
  int i = 0;
  while (i < s->keepout_count && order(s->keepout_defs[i]) < 0) ++i;
  // The scan stopped at the first definition not smaller than the new pair: either the pair
  // itself, which is reused, or the place where it belongs.
  sizer_keepout_def *def = i < s->keepout_count && !order(s->keepout_defs[i]) ? s->keepout_defs[i] : nullptr;
  if (!def) {
    def = static_cast<sizer_keepout_def *>(Ymalloc_calloc(1, sizeof(sizer_keepout_def)));
    def->dueto = copy(dueto);
    def->on = copy(on);
    append(s->keepout_defs, s->keepout_count, s->keepout_capacity, def, 0);
    // The append served to grow the array and the count; the later entries now move up by one to
    // open slot i.
    for (int j = s->keepout_count - 1; j > i; --j) s->keepout_defs[j] = s->keepout_defs[j - 1];
    s->keepout_defs[i] = def;
  }
  // Reached for new and known pairs alike, so a repeated pair takes the last spacing given.
  def->spacing = spacing;
  def->ring = 0;
}

int sizer_numlayers() { return sizer_stateG ? sizer_stateG->layer_count : 0; }

// The buffer must hold 300 bytes, the limit given to snprintf. An unknown id gives "-"; version 0
// of M1 prints as "M1" and version 2 as "M1:2".
char *sizer_id2layer(int id, char *buffer) {
  sizer_state *s = sizer_stateG;
  if (!s || id < 1 || id > s->layer_count) {
    strcpy(buffer, "-");
    return buffer;
  }
  const sizer_layer *layer = s->layers[id];
  if (!layer->name)
    snprintf(buffer, 300, "L:%d", layer->version);
  else if (layer->version <= 0)
    snprintf(buffer, 300, "%s", layer->name);
  else
    snprintf(buffer, 300, "%s:%d", layer->name, layer->version);
  return buffer;
}

int sizer_layer2id(const char *text) {
  sizer_state *s = sizer_stateG;
  if (!s || !text) return -1;
  // A whole text that names an input (GDS pairs are names too) comes first.
  if (sizer_layer *layer = input_layer(text)) return layer->id;
  const char *colon = strrchr(text, ':');
  int version = 0;
  size_t length = strlen(text);
  // A suffix counts as a version just when all of it is digits. "M1:2" looks for M1 in version 2,
  // while "M1:a" is looked up whole in version 0.
  if (colon && colon[1] && strspn(colon + 1, "0123456789") == strlen(colon + 1)) {
    version = atoi(colon + 1);
    length = static_cast<size_t>(colon - text);
  }
  for (int i = 1; i <= s->layer_count; ++i) {
    const sizer_layer *layer = s->layers[i];
    if (layer->name && layer->version == version && strlen(layer->name) == length &&
        !strncmp(layer->name, text, length))
      return i;
  }
  return -1;
}

void *sizer_plane(int id) {
  sizer_state *s = sizer_stateG;
  if (!s || id < 1 || id > s->layer_count) return nullptr;
  sizer_layer *layer = s->layers[id];
  // The type behind the untyped pointer depends on the mode, so callers must ask
  // sizer_tilemap_mode before they cast it. The pointer can be null for a layer that has no
  // geometry yet.
  return sizer_tilemap_mode() ? static_cast<void *>(layer->map) : static_cast<void *>(layer->plane);
}

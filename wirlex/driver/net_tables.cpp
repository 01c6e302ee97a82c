// The net command's per-net restrictions: the layers, vias, directions,
// path, x and y span limits and jumper limits one net may use.  Each
// subcommand reports the restriction in force, or sets it from a list and
// then reports it.  A list is read into a fresh vector, which replaces the
// net's entry only when the whole list was sound: a failing command leaves
// the net as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "driver.h"
#include "rules.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ystring.h"
#include "ystructure.h"

namespace {

RouterTech *T() { return router_tech(); }

const void *key(int net) { return reinterpret_cast<const void *>(static_cast<intptr_t>(net)); }

template <class V>
V *entry(YHASH *table, int net) {
  return table ? static_cast<V *>(Yhash_find(table, key(net))) : nullptr;
}

// The vector becomes the net's entry (the table made with `buckets` when
// there is none); an entry it replaces is freed.
template <class V>
void store(YHASH *&table, int net, V *vector, long buckets) {
  if (!table) table = Yhash_init_integer(buckets);
  if (void **slot = Yhash_find_data(table, key(net))) {
    YVECTOR_FREE(static_cast<V *>(*slot), 1);
    *slot = vector;
  } else {
    Yhash_insert(table, key(net), vector);
  }
}

// The net's entry is removed and freed, the table too when it empties.
template <class V>
void remove(YHASH *&table, int net) {
  if (!table) return;
  if (auto *v = static_cast<V *>(Yhash_delete(table, key(net)))) YVECTOR_FREE(v, 1);
  if (Yhash_get_size(table) == 0) {
    Yhash_free(table);
    table = nullptr;
  }
}

long table_buckets() { return std::max(numnetsG / 10, 10); }

// The words of a subcommand: its net, and its list when one is given
// (null otherwise).  False after the message or Tcl's error.
struct Words {
  int net = 0;
  int count = 0;
  Tcl_Obj **list = nullptr;
  bool setting = false;
};
bool read_words(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *count_message, Words *w) {
  if (objc < 3 || objc > 4) {
    Ymessage_print2(YMSG_ERROR, "icnet", "%s", count_message);
    return false;
  }
  if (!(w->net = net_word(interp, objv[2]))) return false;
  w->setting = objc == 4;
  return !w->setting || Tcl_ListObjGetElements(interp, objv[3], &w->count, &w->list) == TCL_OK;
}

// A single element equal to `word` without regard to case.
bool single_word(const Words &w, const char *word) {
  return w.count == 1 && Ystricmp(Tcl_GetString(w.list[0]), word) == 0;
}

// An element of two or more words (exactly two with `pair`), split, with
// its layer's routing index; false after the message or Tcl's error, with
// *failed set for a malformed element or a bad layer.
bool read_element(Tcl_Interp *interp, Tcl_Obj *element, const char *what, bool pair, int *count, Tcl_Obj ***words,
                  int *layer, bool *failed) {
  if (Tcl_ListObjGetElements(interp, element, count, words) != TCL_OK) return false;
  if (pair ? *count != 2 : *count < 2) {
    Ymessage_print2(YMSG_ERROR, "icnet", "inproperly supplied %s constraint:%s\n", what, Tcl_GetString(element));
    *failed = true;
    return true;
  }
  *layer = net_layer_word(Tcl_GetString((*words)[0]));
  if (*layer < 0) *failed = true;
  return true;
}

void append(Tcl_Interp *interp, const std::string &text) { Tcl_AppendElement(interp, text.c_str()); }

// ---------------------------------------------------------------- layers and vias

// A 0/1 vector over 1..n: 0 allowed.  Its report names the allowed members.
void report_allowed(Tcl_Interp *interp, const int *allowed, int n, const char *(*name)(int)) {
  for (int i = 1; i <= n; i++)
    if (!allowed || allowed[i] == 0) Tcl_AppendElement(interp, name(i));
}

const char *via_name(int v) {
  RouterVia *via = T()->vias ? T()->vias[v] : nullptr;
  return via && via->name ? via->name : "";
}

}  // namespace

int net_layers(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Words w;
  if (!read_words(interp, objc, objv, "Wrong number of arguments to icnet layers command.\n", &w)) return TCL_ERROR;
  const int n = T()->nrouting;
  if (w.setting && single_word(w, "all_layers")) {
    remove<int>(restrict_htableG, w.net);
  } else if (w.setting) {
    int *v = YVECTOR_MALLOC(1, n, int);
    std::fill(v + 1, v + n + 1, 1);
    for (int i = 0; i < w.count; i++) {
      int layer = net_layer_word(Tcl_GetString(w.list[i]));
      if (layer < 0) {
        YVECTOR_FREE(v, 1);
        return TCL_ERROR;
      }
      if (layer) v[layer] = 0;
    }
    store(restrict_htableG, w.net, v, table_buckets());
  }
  report_allowed(interp, entry<int>(restrict_htableG, w.net), n, router_layer_name);
  return TCL_OK;
}

int net_vias(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Words w;
  if (!read_words(interp, objc, objv, "Improper arguments to icnet vias command.\n", &w)) return TCL_ERROR;
  const int n = T()->nvias;
  if (w.setting && single_word(w, "all_vias")) {
    remove<int>(via_htableG, w.net);
  } else if (w.setting) {
    int *v = YVECTOR_MALLOC(1, std::max(n, 1), int);
    std::fill(v + 1, v + n + 1, 1);
    for (int i = 0; i < w.count; i++) {
      const char *word = Tcl_GetString(w.list[i]);
      int found = 0;
      for (int k = 1; k <= n && !found; k++)
        if (strcmp(via_name(k), word) == 0) found = k;
      if (found)
        v[found] = 0;
      else
        Ymessage_print2(YMSG_ERROR, "icnet", "Could not find via:%s\n", word);
    }
    store(via_htableG, w.net, v, table_buckets());
  }
  report_allowed(interp, entry<int>(via_htableG, w.net), n, via_name);
  return TCL_OK;
}

// ---------------------------------------------------------------- directions

namespace {

constexpr int kHorizontal = 1, kVertical = 2, kIncreasing = 4, kDecreasing = 8, kMinimal = 16, kPinsOnly = 32,
              kNever = 64;

}  // namespace

int direction_bits(const char *word) {
  if (Ystrnicmp(word, "diag", 4) == 0) return Ystrnicmp(word, "diagonal_d", 10) == 0 ? kDecreasing : kIncreasing;
  static const struct {
    const char *word;
    int bits;
  } kWords[] = {{"horizontal", kHorizontal}, {"vertical", kVertical}, {"orthogonal", kHorizontal | kVertical},
                {"minimal", kMinimal},       {"never", kNever},       {"none", 0},
                {"pins_only", kPinsOnly}};
  for (const auto &d : kWords)
    if (Ystrnicmp(word, d.word, 4) == 0) return d.bits;
  return -1;
}

std::string direction_text(int bits) {
  static const struct {
    int bit;
    const char *word;
  } kOrder[] = {{kHorizontal, " horizontal"}, {kVertical, " vertical"}, {kIncreasing, " diagonal_increasing"},
                {kDecreasing, " diagonal_decreasing"}, {kPinsOnly, " pins_only"}, {kMinimal, " minimal"},
                {kNever, " never"}};
  if (bits == 0) return " none";
  if (bits == (kHorizontal | kVertical)) return " orthogonal";
  std::string text;
  for (const auto &o : kOrder)
    if (bits & o.bit) text += o.word;
  return text;
}

int net_direction(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Words w;
  if (!read_words(interp, objc, objv, "Improper arguments to icnet direction command.\n", &w)) return TCL_ERROR;
  RouterTech *t = T();
  if (w.setting) {
    // The vector spans every layer, as the technology's does, since a
    // net's directions stand in for it while the net routes.
    const int *from = entry<int>(direction_htableG, w.net);
    if (!from) from = t->direction;
    int *v = YVECTOR_MALLOC(1, t->nlayers, int);
    std::copy(from + 1, from + t->nlayers + 1, v + 1);
    bool failed = false;
    for (int i = 0; i < w.count; i++) {
      int count, layer = 0;
      Tcl_Obj **words;
      bool bad = false;
      if (!read_element(interp, w.list[i], "direction", false, &count, &words, &layer, &bad)) {
        YVECTOR_FREE(v, 1);
        return TCL_ERROR;
      }
      failed |= bad;
      if (bad || !layer) continue;
      int bits = 0;
      for (int k = 1; k < count; k++) {
        int b = direction_bits(Tcl_GetString(words[k]));
        if (b < 0) {
          Ymessage_print2(YMSG_ERROR, "icnet", "ERROR:unknown direction:%s\n", Tcl_GetString(words[k]));
          YVECTOR_FREE(v, 1);
          return TCL_ERROR;
        }
        bits |= b;
      }
      v[layer] = bits;
    }
    if (failed) {
      YVECTOR_FREE(v, 1);
      return TCL_ERROR;
    }
    bool differs = false;
    for (int l = 1; l <= t->nrouting; l++) differs |= v[l] != t->direction[l];
    if (differs) {
      store(direction_htableG, w.net, v, 4);
    } else {
      YVECTOR_FREE(v, 1);
      remove<int>(direction_htableG, w.net);
    }
  }
  const int *v = entry<int>(direction_htableG, w.net);
  if (!v) v = t->direction;
  for (int l = 1; l <= t->nrouting; l++) append(interp, router_layer_name(l) + direction_text(v[l]));
  return TCL_OK;
}

// ---------------------------------------------------------------- limits

namespace {

// One kind of limit: its table and its messages.
struct LimitKind {
  YHASH **table;
  const char *count_message;
  const char *what;
};

double largest_pitch() {
  double pitch = 0.0;
  for (int l = 1; l <= T()->nrouting; l++) pitch = std::max(pitch, T()->pitch[l]);
  return pitch;
}

// A limit word: "<n>t" tracks of the largest pitch, "inf..." none (-1),
// else a length in user units.  False after Tcl's error; *failed after a
// message.
template <class V>
bool read_limit(Tcl_Interp *interp, Tcl_Obj *word, V *value, bool *failed) {
  const char *text = Tcl_GetString(word);
  size_t n = strlen(text);
  if (strncmp(text, "inf", 3) == 0) {
    *value = -1;
    return true;
  }
  if constexpr (std::is_same_v<V, int>) {
    if (Tcl_GetIntFromObj(interp, word, value) != TCL_OK) return false;
    if (*value < 0) {
      Ymessage_print2(YMSG_ERROR, "icnet", "jumper limit may not be negative:%s\n", text);
      *failed = true;
    }
    return true;
  } else {
    double number;
    if (n > 0 && text[n - 1] == 't') {
      std::string count(text, n - 1);
      if (Tcl_GetDouble(interp, count.c_str(), &number) != TCL_OK) return false;
      double pitch = largest_pitch();
      if (pitch == 0.0) {
        Ymessage_print2(YMSG_ERROR, "icnet", "No routing layers defined.\n");
        *failed = true;
        return true;
      }
      *value = number * pitch;
    } else {
      if (Tcl_GetDouble(interp, text, &number) != TCL_OK) return false;
      *value = Yscale_in(number);
    }
    if (*value < 0) {
      Ymessage_print2(YMSG_ERROR, "icnet", "path limit may not be negative:%s\n", text);
      *failed = true;
    }
    return true;
  }
}

template <class V>
std::string limit_text(int layer, V value) {
  std::string text = router_layer_name(layer);
  if (value < 0) return text + " inf";
  char buffer[64];
  if constexpr (std::is_same_v<V, int>)
    snprintf(buffer, sizeof buffer, "%d", value);
  else
    Yscale_out_string(buffer, value, 0);
  return text + " " + buffer;
}

template <class V>
int limit_command(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const LimitKind &kind, const V *design) {
  Words w;
  if (!read_words(interp, objc, objv, kind.count_message, &w)) return TCL_ERROR;
  const int n = T()->nrouting;
  if (w.setting) {
    V *v = YVECTOR_MALLOC(1, std::max(n, 1), V);
    std::fill(v + 1, v + n + 1, V(-1));
    bool failed = false;
    for (int i = 0; i < w.count; i++) {
      int count, layer = 0;
      Tcl_Obj **words;
      bool bad = false;
      if (!read_element(interp, w.list[i], kind.what, true, &count, &words, &layer, &bad)) {
        YVECTOR_FREE(v, 1);
        return TCL_ERROR;
      }
      failed |= bad;
      if (bad || !layer) continue;
      V value;
      if (!read_limit(interp, words[1], &value, &bad)) {
        YVECTOR_FREE(v, 1);
        return TCL_ERROR;
      }
      failed |= bad;
      if (!bad) v[layer] = value;
    }
    if (failed) {
      YVECTOR_FREE(v, 1);
      return TCL_ERROR;
    }
    if (std::any_of(v + 1, v + n + 1, [](V x) { return x >= 0; })) {
      store(*kind.table, w.net, v, table_buckets());
    } else {
      YVECTOR_FREE(v, 1);
      remove<V>(*kind.table, w.net);
    }
  }
  const V *v = entry<V>(*kind.table, w.net);
  if (!v) v = design;
  for (int l = 1; l <= n; l++) append(interp, limit_text<V>(l, v ? v[l] : V(-1)));
  return TCL_OK;
}

}  // namespace

int net_pathlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const LimitKind kind{&pathlimit_htableG, "Improper arguments to icnet pathlimit command.\n", "pathlimit"};
  return limit_command<double>(interp, objc, objv, kind, T()->design_path_limit);
}

int net_xlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const LimitKind kind{&xlimit_htableG, "Improper arguments to icnet xlimit command.\n", "pathlimit"};
  return limit_command<double>(interp, objc, objv, kind, T()->design_x_limit);
}

int net_ylimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const LimitKind kind{&ylimit_htableG, "Improper arguments to icnet ylimit command.\n", "pathlimit"};
  return limit_command<double>(interp, objc, objv, kind, T()->design_y_limit);
}

int net_jumperlimit(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  static const LimitKind kind{&jumper_htableG, "Wrong number of arguments to icnet jumperlimit command.\n",
                              "jumperlimit"};
  return limit_command<int>(interp, objc, objv, kind, T()->design_jumper_limit);
}

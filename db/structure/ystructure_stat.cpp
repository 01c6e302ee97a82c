// The design statistics record, the statistics file writer and the size
// hints read back from a previous run's statistics file.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "rules.h"
#include "yfile.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ystring.h"
#include "ystructure_state.h"
#include "ysystem.h"

namespace {
// Keeps one design statistics record, writes it out as key:value text, and reads a few of those
// keys back to size pools and the net array. The record is made on first request and held in the
// shared state S. The reader leaves that record alone: it sets S.net_capacity, S.hint_insts and
// the pool increments. Writer and reader meet only in the key spellings num_nets, num_instances,
// num_pins and pin_pairs, so a key changed on one side must change on the other.
YSTRUCTURE_STATE &S = Ystructure_stateG;
}

YSTAT *Ystructure_get_stat() {
  if (!S.stat) {
    YSTAT *st = YCALLOC(1, YSTAT);
    // The vectors take their size from S.max_class at this moment and the writer later indexes
    // them up to S.max_class, so that setting must be final before the first call.
    int max = S.max_class;
    for (double **v : {&st->class_lb, &st->class_ub, &st->class_bottom, &st->class_top,
                       &st->class_height, &st->class_double})
      *v = YVECTOR_CALLOC(0, max, double);
    S.stat = st;
  }
  return S.stat;
}

// The returned text belongs to the record and lasts until the next call; a null name leaves the
// design unnamed.
const char *Ystructure_circuit_name(const char *name) {
  YSTAT *st = Ystructure_get_stat();
  if (st->design) Ymalloc_free(st->design);  // a null is reported as a fault
  st->design = Ystructure_strdup(name);
  return st->design;
}

void Ystructure_output_stat(FILE *fp, YSTAT *st) {
  if (!fp || !st) return;
  fprintf(fp, "TIMESTAMP:%s\n", YcurTime(nullptr));
  fprintf(fp, "Statistics for %s:\n", st->design ? st->design : "");
  const std::pair<const char *, int> counts[] = {
      {"num_stdcells", st->stdcells},
      {"num_macros", st->macros},
      {"num_instances", st->instances},
      {"num_pads", st->pads},
      {"num_nets", st->nets},
      {"num_pins", st->pins},
      {"num_implicit_feeds", st->implicit_feeds},
      {"num_equivs", st->equivs},
      {"num_unequivs", st->unequivs},
      {"num_ports", st->ports},
      {"num_models", st->models},
      {"eco_mode", st->eco_mode},
      {"pin_pairs", st->pin_pairs},
      {"num_clusterable_stdcells", st->clusterable_stdcells},
      {"num_clusterable_macros", st->clusterable_macros},
      {"scale", st->scale},
  };
  for (auto &[key, value] : counts) fprintf(fp, "%s:%d\n", key, value);
  // Areas carry the scale twice, hence the square: with a scale of 100, an area of 5000000 prints
  // as 5.000e+02.
  double area = Yscale_get() * Yscale_get();
  fprintf(fp, "macro_area:%4.3e\n", st->macro_area / area);
  fprintf(fp, "stdcell_area:%4.3e\n", st->stdcell_area / area);
  fprintf(fp, "gate_array:%d\n", st->gate_array);
  fprintf(fp, "total_area:%4.3e\n", st->total_area / area);
  fprintf(fp, "total_stdcell_length:");
  Yscale_out_fp(fp, st->stdcell_length, YSCALE_NEWLINE);
  fprintf(fp, "num_classes:%d\n", st->classes);
  if (!st->classes) return;
  for (int i = 0; i <= S.max_class; i++) {
    // A class without a positive upper bound counts as unused and gets no line.
    if (!(st->class_ub[i] > 0)) continue;
    char lb[64], ub[64], height[64], bottom[64], top[64];
    fprintf(fp, "class %d lb: %s ub: %s height:%s bottom:%s top:%s", i,
            Yscale_out_string(lb, st->class_lb[i], 0), Yscale_out_string(ub, st->class_ub[i], 0),
            Yscale_out_string(height, st->class_height[i], 0),
            Yscale_out_string(bottom, st->class_bottom[i], 0),
            Yscale_out_string(top, st->class_top[i], 0));
    // class_double acts only as a flag; the printed figure is twice class_height. Both branches
    // end the line begun above.
    if (st->class_double[i] != 0) {
      char twice[64];
      fprintf(fp, " double_height:%s\n", Yscale_out_string(twice, 2 * st->class_height[i], 0));
    } else {
      fprintf(fp, "\n");
    }
  }
}

void Ystructure_read_hints(const char *file) {
  std::string name = file;
  // Only a dot of the last path component starts an extension.
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  // With the default extension, "run/chip.v" gives "run/chip.stat", while "a.b/chip" keeps its
  // directory dot and gives "a.b/chip.stat".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  name += ".";
  name += S.hint_ext;
  FILE *fp = Yfile_open(name.c_str(), "r", 0);
  // A missing file is normal: nothing is printed and the settings stay as they were.
  if (!fp) return;
  int pins = 0;
  char line[1024];
  while (fgets(line, sizeof line, fp)) {
    int count = 0;
    char *words[4];
    Ystrparser2(line, ":\t\n", words, &count, 4);
    // Lines that do not split into exactly a key and a value are skipped. A space is no separator.
    if (count != 2) continue;
    int value = (int)strtol(words[1], nullptr, 10);
    if (strcmp(words[0], "num_nets") == 0) {
      if (value < 1) value = 1000;
      Ymalloc_blk_incr(S.pool[YPOOL_NET], value);
      // An existing array only grows: from capacity 1000, a hint of 1500 adds entries 1001 to
      // 1500, which must be nulled because null marks an unused net index. With no array yet, the
      // hint simply replaces the capacity, even by a smaller number.
      if (netarrayG && S.net_capacity < value) {
        netarrayG = YVECTOR_REALLOC(netarrayG, 1, value, YNET *);
        for (int i = S.net_capacity + 1; i <= value; i++) netarrayG[i] = nullptr;
        S.net_capacity = value;
      } else if (!netarrayG) {
        S.net_capacity = value;
      }
    } else if (strcmp(words[0], "num_instances") == 0) {
      if (value < 1) value = 100;
      S.hint_insts = value;
      Ymalloc_blk_incr(S.pool[YPOOL_INST], value);
    } else if (strcmp(words[0], "num_pins") == 0) {
      if (value < 1) value = 100;
      pins = value;
      Ymalloc_blk_incr(S.pool[YPOOL_GPIN], value);
    } else if (strcmp(words[0], "pin_pairs") == 0) {
      if (S.pin_pairs_func) S.pin_pairs_func(value);
    }
  }
  Ymessage_print(YMSG_PLAIN, nullptr, "\n");
  Ymessage_print2(YMSG_PLAIN, "look_for_hints", "Found hints in <%s> file\n", name.c_str());
  Ymessage_print2(YMSG_PLAIN, "look_for_hints", "Number of insts:%d\n", S.hint_insts);
  Ymessage_print2(YMSG_PLAIN, "look_for_hints", "Number of nets :%d\n", S.net_capacity);
  Ymessage_print2(YMSG_PLAIN, "look_for_hints", "Number of gpins:%d\n\n", pins);
  Yfile_close(fp);
}

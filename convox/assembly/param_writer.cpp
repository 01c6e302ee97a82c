// The parameter file the translator writes for the other programs: every
// line of the parameter tree read from the design's own .par, the settings
// the translation determines (kept where the user's file gave them, forced
// where the database decides), sorted by program and key.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assembly.h"
#include "shell.h"
#include "yblk.h"
#include "ymalloc.h"
#include "yreadpar.h"
#include "yrow.h"
#include "yrules_write.h"
#include "ysafefile.h"
#include "yscale.h"

namespace {

// Rows came from the sites of a DEF file.
constexpr int INPUT_DEF_SITES = 0x2;

// Allocated with Ymalloc_malloc because outpar_update_parameter releases a line's words with
// Ymalloc_free.
char *copy_text(const char *text) {
  auto *copy = static_cast<char *>(Ymalloc_malloc(static_cast<long>(strlen(text)) + 1));
  strcpy(copy, text);
  return copy;
}

// Program 0 matches lines of every program; any other number must be equal.
bool program_matches(const ParamLine *line, int program) { return program == 0 || line->program == program; }

// Sets key to one value: keep leaves a line that exists, force replaces it.
void setting(int program, const char *key, const char *value, bool force) {
  const char *words[] = {key, value};
  outpar_update_parameter(program, key, 2, words, force);
}

// The settings the translation determines, in the order they are applied.
void apply_settings() {
  // Order matters where a key is set twice for the same program: a kept setting yields to whatever
  // line is already there, including one added earlier in this method.
  constexpr bool keep = false, force = true;
  char buffer[64];
  setting(YPROGRAM_ALL, "design_style", "stdcell", keep);
  setting(YPROGRAM_ALL, "vertical_wire_weight", "1.0", keep);
  setting(YPROGRAM_ALL, "vertical_path_weight", "1.0", keep);
  // Two decimals are written, so 1.256 becomes 1.26.
  snprintf(buffer, sizeof buffer, "%4.2f", rowSepG);
  setting(YPROGRAM_ALL, "rowSep", buffer, keep);
  // Rows taken from DEF sites force exact pad spacing over the user's choice; without them uniform
  // is just a default.
  if (Ysite_listG && (input_formatG & INPUT_DEF_SITES)) {
    setting(YPROGRAM_ALL, "padspacing", "exact", force);
    setting(YPROGRAM_ALL, "overlap_mode", "allow_space", keep);
  } else {
    setting(YPROGRAM_ALL, "padspacing", "uniform", keep);
  }
  setting(YPROGRAM_ALL, "check_ports", check_portsG ? "on" : "off", force);
  // Forced on when the test holds; otherwise no line is added and an existing one stays.
  if (Yreadpar_context_free(-1)) setting(YPROGRAM_ALL, "context_free", "on", force);
  setting(YPROGRAM_ALL, "graphics_wait", "off", keep);
  // The same numbers as in section_comment, which decides the heading these settings appear under.
  constexpr int PEWS = 6, NURI = 10, TOLK = 8;
  setting(PEWS, "chip_aspect_ratio", "1.0", keep);
  setting(PEWS, "default_tracks_per_channel", "0", keep);
  // A known row count overrides the user's numrows and also forces graphics_wait off for this
  // program; with no count, waiting is on unless the user's file says otherwise.
  if (numRowsG > 0) {
    snprintf(buffer, sizeof buffer, "%d", numRowsG);
    setting(PEWS, "numrows", buffer, force);
    setting(PEWS, "graphics_wait", "off", force);
  } else {
    setting(PEWS, "graphics_wait", "on", keep);
  }
  if (alignG) setting(PEWS, "block_alignment", Yblk_align_type(alignG), force);
  if (block_writtenG) setting(PEWS, "block_file", "off", force);
  setting(PEWS, "feed_taper", "off", keep);
  setting(PEWS, "row_to_tile_spacing", "0", keep);
  setting(NURI, "restart", "off", keep);
  setting(NURI, "cost_only", "off", keep);
  setting(TOLK, "do_global_route", "on", keep);
  setting(TOLK, "gr_placement_improve", "on", keep);
  setting(TOLK, "over_the_cell", "on", keep);
  setting(TOLK, "output_regions", "on", keep);
}

// A null result means the program has no heading, and write_par then writes its lines without one.
const char *section_comment(int program) {
  switch (program) {
    case YPROGRAM_ALL: return "\n# General parameters controlling Zorvex.\n";
    case 1: return "\n# Parameters controlling the clustering program.\n";
    case 2: return "\n# Parameters controlling the compactor program.\n";
    case 3: return "\n# Parameters controlling the kestrum program.\n";
    case 5: return "\n# Parameters controlling the detail routing program.\n";
    case 6: return "\n# Parameters controlling the floorplanning program.\n";
    case 8: return "\n# Parameters controlling the global routing program.\n";
    case 9: return "\n# Parameters controlling the routing control program.\n";
    case 10: return "\n# Parameters controlling the row-based placer.\n";
    case 12: return "\n# Parameters controlling the partitioner.\n";
    case 13: return "\n# Parameters controlling the netlist simplifier.\n";
    default: return nullptr;
  }
}

}  // namespace

// words[0] is the key and count includes it. A line that is missing is added whatever replace
// says; replace matters only when a match exists.
void outpar_update_parameter(int program, const char *key, int count, const char **words, int replace) {
  ParamLine *match = nullptr;
  if (par_treeG) {
    // The probe serves as both ends of the interval, so the walk yields the lines with this key.
    // The program still has to be tested, as several programs may share a key.
    ParamLine probe{const_cast<char *>(key), nullptr, 0, 0};
    for (void *d = Yrbtree_interval(par_treeG, &probe, &probe, 1); d; d = Yrbtree_interval(par_treeG, &probe, &probe, 0))
      if (program_matches(static_cast<ParamLine *>(d), program)) {
        match = static_cast<ParamLine *>(d);
        break;
      }
  }
  if (!match) {
    // The tree pointer is assigned again because the first line may have to create the tree.
    par_treeG = Yreadpar_add_param(par_treeG, program, count, const_cast<char **>(words));
    return;
  }
  if (!replace) return;
  // The old words are freed before the new ones are copied, so the caller's words must not point
  // into this line.
  for (int i = 0; i < match->count; ++i) Ymalloc_free(match->words[i]);
  Ymalloc_free(match->words);
  // The stored count leaves out the key: a call with count 2 leaves one value and a null
  // terminator, in an array of two slots.
  match->count = count - 1;
  match->words = static_cast<char **>(Ymalloc_malloc(static_cast<long>(sizeof(char *)) * std::max(count, 1)));
  for (int i = 1; i < count; ++i) match->words[i - 1] = copy_text(words[i]);
  match->words[std::max(count - 1, 0)] = nullptr;
}

// A positive match_length compares that many characters without regard to case and walks the whole
// tree; otherwise the key is looked up directly. The first match in tree order supplies the
// values, and without one the Tcl result is left alone.
void outpar_get_param(Tcl_Interp *interp, int program, const char *key, int match_length) {
  if (!par_treeG) return;
  const ParamLine *found = nullptr;
  if (match_length > 0) {
    for (void *d = Yrbtree_enumerate(par_treeG, 1); d && !found; d = Yrbtree_enumerate(par_treeG, 0)) {
      auto *line = static_cast<const ParamLine *>(d);
      if (program_matches(line, program) && !strncasecmp(line->key, key, match_length)) found = line;
    }
  } else {
    ParamLine probe{const_cast<char *>(key), nullptr, 0, 0};
    for (void *d = Yrbtree_interval(par_treeG, &probe, &probe, 1); d && !found;
         d = Yrbtree_interval(par_treeG, &probe, &probe, 0))
      if (program_matches(static_cast<ParamLine *>(d), program)) found = static_cast<ParamLine *>(d);
  }
  if (found)
    for (int i = 0; i < found->count; ++i) Tcl_AppendElement(interp, found->words[i]);
}

// Returns 0 on success. With of_set the file belongs to the caller's set: it is finished here
// rather than closed, and no message is printed.
int write_par(const char *path, int rules, int pseudo_vias, YSAFEFILE *of_set) {
  YSAFEFILE own;
  YSAFEFILE &file = of_set ? *of_set : own;
  FILE *fp = Ysafe_open(file, path, "write_par");
  if (!fp) return 1;
  // While the user set no precision the file is written with precision 0.
  const double precision = Yscale_precisionG;
  // The global is changed for the writing only and put back below, before either way of finishing
  // the file.
  if (bmodeG & BMODE_PRECISION_UNSET) Yscale_precisionG = 0;
  if (rules) Ywriterules(fp, pseudo_vias ? YWRITERULES_PSEUDO : 0);
  // Must run before the lines are collected, or the settings it adds would be missing from the
  // file.
  apply_settings();
  // By program (all programs first), then by key; equal lines in tree order.
  std::vector<const ParamLine *> lines;
  for (void *d = Yrbtree_enumerate(par_treeG, 1); d; d = Yrbtree_enumerate(par_treeG, 0))
    lines.push_back(static_cast<const ParamLine *>(d));
  std::stable_sort(lines.begin(), lines.end(), [](const ParamLine *a, const ParamLine *b) {
    if (a->program != b->program) return a->program < b->program;
    return strcmp(a->key, b->key) < 0;
  });
  int previous = 0;
  bool first = true;
  for (const ParamLine *line : lines) {
    // first is needed because the starting value of previous could equal the first line's program,
    // whose heading would then be lost.
    if (first || line->program != previous)
      if (const char *comment = section_comment(line->program)) fputs(comment, fp);
    first = false;
    previous = line->program;
    const char *code = Yreadpar_id2prog(line->program);
    // General lines, and those whose program has no code, are written as *key; the others as
    // code*key.
    std::string text = line->program == YPROGRAM_ALL || !code ? std::string("*") + line->key
                                                                : std::string(code) + "*" + line->key;
    fprintf(fp, "%-40s:", text.c_str());
    for (int i = 0; i < line->count; ++i) fprintf(fp, " %s", line->words[i]);
    fputc('\n', fp);
  }
  Yscale_precisionG = precision;
  if (of_set) return Ysafe_finish(file, "write_par");
  if (Ysafe_close(file, "write_par")) return 1;
  Ymessage_print2(YMSG_PLAIN, "write_par", "%s written.\n", file.path.c_str());
  return 0;
}

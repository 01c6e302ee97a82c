// The RULES writer: the rule store as a RULES section, in a fixed statement
// order, values in user units, wire dimensions rounded up to the grid.
//
// Everything the reader stored is written so that reading the output back
// gives the same store: a direction that was not understood is written as
// NONE (its seven-word list would read back as every direction), a
// length-threshold rule keeps its second spacing, and the rules of
// non-routing layers, self-spacings, stack spacings of a name with itself and
// vertical spacings between two layers are written too.
#include "yrules_write.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ymessage.h"
#include "yrules.h"
#include "yscale.h"
#include "ysystem.h"

namespace {

// Carries the state of one run of Ywriterules through the functions below: the output file, the
// grid, scratch texts and what a first pass over the rules gathered. collect fills stated_pitch
// and thresholds, so it has to run before write_layer_rules, which reads both. The layer, via and
// per-layer functions then ask the store for one value at a time, and write_remaining walks the
// rules again for whatever has no place under a single layer. A rule must be written by exactly
// one of these passes, so the tests that skip a rule in one mirror the tests that write it in
// another.
struct Writer {
  FILE *fp = nullptr;
  double grid = 0;  // internal units, 0 without a grid
  // Counts the widths and spacings that were filled in as 1.0; a nonzero count brings the closing
  // warning of Ywriterules.
  int bogus = 0;
  std::map<int, double> stated_pitch;  // layer id -> pitch given in the rules
  struct Threshold {
    std::string a, b;
    int id1, id2;
    // Points into the store and is not a copy, so the rules must stay unchanged until the last
    // threshold is written.
    const SpacingThreshold *rule;
  };
  std::vector<Threshold> thresholds;

  // Scratch texts for len, area and rlen, which return a pointer into their slot. Values printed
  // by one fprintf need different slots, or the later conversion overwrites the earlier one; after
  // the call the slots are free again.
  char buf[6][64];
  const char *len(int slot, double v) { return Yscale_out_string(buf[slot], v, 0); }
  const char *area(int slot, double v) { return Yscale_out_area(buf[slot], v, 0); }
  // Rounds up to a whole number of grid steps, so a dimension never shrinks below its rule: with a
  // grid of 5, 12 becomes 15 and 15 stays 15. Without a grid the value passes unchanged, which
  // also avoids dividing by zero.
  double up(double v) const { return grid != 0 ? grid * std::ceil(v / grid) : v; }
  const char *rlen(int slot, double v) { return len(slot, up(v)); }
};

// The two names of a pair key "a/b:k" (one name for "a:k").
void key_names(const char *key, std::string *a, std::string *b) {
  std::string k(key ? key : "");
  // Cuts the colon and the kind letter, so "a/b:s" leaves "a/b" and then the names a and b. With
  // no slash the second name is empty.
  if (k.size() >= 2) k.resize(k.size() - 2);
  size_t slash = k.find('/');
  *a = k.substr(0, slash);
  *b = slash == std::string::npos ? std::string() : k.substr(slash + 1);
}

bool layer_has(int id, int bits) {
  int type = Yreadpar_id2type(id);
  // The -1 of an unknown type has every bit set, so without the first test it would seem to have
  // whatever type is asked for.
  return type != -1 && (type & bits) != 0;
}

bool skipped(int id) { return layer_has(id, YLAYER_SKIPPED); }

// First pass over the rules. Yreadpar_design_rules keeps its own position: a last argument of 1
// starts the walk, 0 continues it, and a zero kind ends it. The key belongs to the current rule,
// so it is read before the next step.
void collect(Writer &w) {
  int id1, id2;
  char kind;
  for (void *rule = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind;
       rule = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    // Only pitches that a rule states are kept here. Non-routing layers are written from this map,
    // while routing layers ask Yreadpar_pitch.
    if (kind == 'p' && id1 > 0) w.stated_pitch[id1] = static_cast<RuleEntry *>(rule)->value;
    if (kind == 'L') {
      Writer::Threshold t;
      key_names(Yreadpar_current_rule_key(), &t.a, &t.b);
      t.id1 = id1;
      t.id2 = id2;
      t.rule = static_cast<SpacingThreshold *>(rule);
      w.thresholds.push_back(t);
    }
  }
}

// Writes one spacing when both agree within 1e-9, otherwise both. The spacings are rounded up to
// the grid; the threshold is a limit to compare with, not a drawn dimension, and is written
// unrounded.
void write_threshold(Writer &w, const Writer::Threshold &t) {
  const SpacingThreshold *r = t.rule;
  if (std::fabs(r->second - r->spacing) < 1e-9)
    fprintf(w.fp, "     SPACING %s %s %s LENGTHTHRESHOLD %s\n", t.a.c_str(), t.b.c_str(),
            w.rlen(0, r->spacing), w.len(1, r->threshold));
  else
    fprintf(w.fp, "     SPACING %s %s %s %s LENGTHTHRESHOLD %s\n", t.a.c_str(), t.b.c_str(),
            w.rlen(0, r->spacing), w.rlen(1, r->second), w.len(2, r->threshold));
}

void write_layer_line(Writer &w, int id) {
  const char *name = Yreadpar_id2layer(id);
  fprintf(w.fp, "     LAYER %s", name);
  if (const char *gds2 = Yreadpar_idlayer_gds2(id)) fprintf(w.fp, " GDS2 %s", gds2);
  const char *color = Yreadpar_layer_color(id);
  // The default color, and below it the default stipple gray50, are left out of the line.
  if (color && strcmp(color, "DEFAULT_COLOR") != 0) fprintf(w.fp, " COLOR %s", color);
  if (const char *stipple = Yreadpar_layer_stipple(id); stipple && strcmp(stipple, "gray50") != 0) {
    std::string s(stipple);
    // A stipple given as a path is reduced to its bare name: "dir/dots.bmp" is written as "dots".
    // A name without a slash is written as it stands, extension included.
    if (size_t slash = s.rfind('/'); slash != std::string::npos) {
      s = s.substr(slash + 1);
      if (size_t bmp = s.find(".bmp"); bmp != std::string::npos) s.resize(bmp);
    }
    fprintf(w.fp, " STIPPLE %s", s.c_str());
  }
  double res = Yreadpar_idlayer_res(id), cap = Yreadpar_idlayer_cap(id);
  // The SCALE statements are written as well, so the factor is taken out here to avoid applying it
  // twice on reading: a stored 6 with a factor of 2 is written as 3. A factor that is zero or
  // negative is not divided by.
  if (Yscale_resG > 0) res /= Yscale_resG;
  if (Yscale_capG > 0) cap /= Yscale_capG;
  if (std::fabs(res) < 1e-30) res = 0;
  if (std::fabs(cap) < 1e-30) cap = 0;
  if (res == 0 && cap == 0)
    fprintf(w.fp, " 0.0 0.0");
  else
    fprintf(w.fp, " %4.4e %4.4e", res, cap);
  char dir[160], type[32];
  fprintf(w.fp, " %s", Ywriterules_layer_dir(name, id, dir));
  fprintf(w.fp, " %s\n", Ywriterules_layer_type(id, type));
}

void write_via(Writer &w, int v, int flags) {
  const char *via = Yreadpar_viaId2name(v);
  int l1 = 0, l2 = 0;
  // A via whose name or layers cannot be found is left out whole, since the VIA line needs both
  // layer names.
  if (!via || !_Yreadpar_vianame2layers(via, &l1, &l2, 0)) return;
  int pseudo = Yreadpar_via_pseudo(via, -1) > 0;
  if (pseudo && !(flags & YWRITERULES_PSEUDO)) return;
  fprintf(w.fp, "     VIA %s %s %s", via, Yreadpar_id2layer(l1), Yreadpar_id2layer(l2));
  // The -1 passed to these calls asks for the current setting; only an answer above zero counts as
  // set.
  if (Yreadpar_via_default(via, -1) > 0) fprintf(w.fp, " DEFAULT");
  if (Yreadpar_via_topofstackonly(via, -1) > 0) fprintf(w.fp, " TOPOFSTACKONLY");
  if (pseudo) fprintf(w.fp, " PSEUDO");
  if (Yreadpar_via_pattern(via, -1) > 0) fprintf(w.fp, " PATTERN");
  fprintf(w.fp, "\n");
  double x1, y1, x2, y2;
  int verbose = Yreadpar_verbose(-1);
  // Messages are turned off around the query because a via may have no geometry, which is no error
  // here. The caller's level is put back at once, and the same is done around the resistance query
  // below.
  Yreadpar_verbose(0);
  const char *layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 1);
  Yreadpar_verbose(verbose);
  if (layer) fprintf(w.fp, "       GEOMETRY\n");
  // The last argument works as in the walk over the rules: 1 fetched the first rectangle above, 0
  // fetches the next, and a null layer ends the list.
  for (; layer; layer = Yreadpar_via_geometry(via, &x1, &y1, &x2, &y2, 0)) {
    fprintf(w.fp, "         RECT %s ", layer);
    Yscale_out_fp(w.fp, x1, YSCALE_BLANK_AFTER);
    Yscale_out_fp(w.fp, y1, YSCALE_BLANK_AFTER);
    Yscale_out_fp(w.fp, x2, YSCALE_BLANK_AFTER);
    Yscale_out_fp(w.fp, y2, YSCALE_NEWLINE);
  }
  Yreadpar_verbose(0);
  double res = Yreadpar_via_resistance(via);
  Yreadpar_verbose(verbose);
  if (res != -1.0) fprintf(w.fp, "       RESISTANCE %4.3e\n", res);
}

// The rules of one layer.  Routing layers get the defaults and derived
// values; other layers only what the rules state.
void write_layer_rules(Writer &w, int id, bool routing) {
  const char *name = Yreadpar_id2layer(id);
  FILE *fp = w.fp;
  // The queries in this function answer a negative number for a rule that is not given, so zero is
  // a real value and is written.
  double width = _Yreadpar_width(name, 0);
  if (width >= 0) {
    double vert = _Yreadpar_width_vert(name, 0);
    if (vert >= 0)
      fprintf(fp, "     WIDTH %s %s VERTICAL %s\n", name, w.rlen(0, width), w.rlen(1, vert));
    else
      fprintf(fp, "     WIDTH %s %s\n", name, w.rlen(0, width));
  } else if (routing) {
    Ymessage_print2(YMSG_WARNING, "Ywriterules", "layer:%s width not specified. Defaulting to 1.0\n", name);
    // The 1.0 is literal text in user units; it passes through neither the scale nor the grid.
    fprintf(fp, "     WIDTH %s 1.0\n", name);
    w.bogus++;
  }
  if (routing) {
    double spacing = _Yreadpar_spacing(name, name, 0);
    if (spacing >= 0) {
      double vert = _Yreadpar_spacing_vert(name, name, 0);
      if (vert >= 0)
        fprintf(fp, "     SPACING %s %s %s VERTICAL %s\n", name, name, w.rlen(0, spacing),
                w.rlen(1, vert));
      else
        fprintf(fp, "     SPACING %s %s %s\n", name, name, w.rlen(0, spacing));
    } else {
      Ymessage_print2(YMSG_WARNING, "Ywriterules",
                      "spacing between layers %s and %s is not specified. Defaulting to 1.0\n", name, name);
      fprintf(fp, "     SPACING %s %s 1.0\n", name, name);
      w.bogus++;
    }
  }
  // Takes only thresholds of this layer with itself. Those between two different names are left to
  // case 'L' of write_remaining, whose test is the exact opposite for layer ids above zero.
  for (const Writer::Threshold &t : w.thresholds)
    if (t.id1 == id && t.id2 == id) write_threshold(w, t);
  double pitch = -1.0;
  if (routing) {
    pitch = Yreadpar_pitch(name);
  } else if (auto p = w.stated_pitch.find(id); p != w.stated_pitch.end()) {
    pitch = p->second;
  }
  if (pitch >= 0) fprintf(fp, "     PITCH %s %s\n", name, w.rlen(0, pitch));
  if (double v = _Yreadpar_minjog(name, 0); v >= 0) fprintf(fp, "     MINJOG %s %s\n", name, w.len(0, v));
  if (double v = _Yreadpar_minarea(name, 0); v >= 0) fprintf(fp, "     MINAREA %s %s\n", name, w.area(0, v));
  // A layer may have several of these rules, chained through next; each gets its own statement,
  // with the width only where it is above zero.
  for (EnclosedAreaEntry *e = _Yreadpar_minenclosedarea(name, 0); e; e = e->next) {
    if (e->width > 0)
      fprintf(fp, "     MINENCLOSEDAREA %s %s %s\n", name, w.area(0, e->area), w.len(1, e->width));
    else
      fprintf(fp, "     MINENCLOSEDAREA %s %s\n", name, w.area(0, e->area));
  }
  if (double v = _Yreadpar_thickness(name, 0); v >= 0)
    fprintf(fp, "     THICKNESS %s %s\n", name, w.len(0, v));
  if (double v = _Yreadpar_wire_extension(name, 0); v >= 0)
    fprintf(fp, "     WIRE_EXTENSION %s %s\n", name, w.len(0, v));
  if (double v = _Yreadpar_edge_capacitance(name, 0); v >= 0)
    fprintf(fp, "     EDGE_CAPACITANCE %s %4.4e\n", name, Yscale_capG > 0 ? v / Yscale_capG : v);
  // A stated offset wins. Otherwise a routing layer gets half its pitch, taken after the pitch is
  // rounded up so that it matches the PITCH line: with a grid of 10, a pitch of 23 is written as
  // 30 and the offset as 15. Other layers get no derived offset.
  double offset = _Yreadpar_offset(name, 0);
  if (offset >= 0)
    fprintf(fp, "     OFFSET %s %s\n", name, w.rlen(0, offset));
  else if (routing && pitch >= 0)
    fprintf(fp, "     OFFSET %s %s\n", name, w.len(0, w.up(pitch) / 2));
  else if (routing)
    fprintf(fp, "     OFFSET %s 0.0\n", name);
  if (double v = _Yreadpar_antenna_area_ratio(name, 0); v >= 0)
    fprintf(fp, "     ANTENNAAREARATIO %s %4.4f\n", name, v);
  if (double v = _Yreadpar_antenna_cumarea_ratio(name, 0); v >= 0)
    fprintf(fp, "     ANTENNACUMAREARATIO %s %4.4f\n", name, v);
}

// Serves both metal layers of a via rule. The two layers have separate bits in the same present
// word, so the caller passes the masks that belong to the layer being written.
void write_viarule_layer(Writer &w, const ViaRuleLayer &l, int present, int range, int overhang,
                         int metal_overhang) {
  FILE *fp = w.fp;
  fprintf(fp, "       LAYER %s%s", Yreadpar_id2layer(l.layer),
          l.direction == 1 ? " HORIZONTAL\n" : l.direction == 2 ? " VERTICAL\n" : "\n");
  if (present & range) fprintf(fp, "         WIDTH RANGE %s %s\n", w.len(0, l.width_low), w.len(1, l.width_high));
  if (present & overhang) fprintf(fp, "         OVERHANG %s\n", w.len(0, l.overhang));
  if (present & metal_overhang) fprintf(fp, "         METALOVERHANG %s\n", w.len(0, l.metal_overhang));
}

void write_viarule(Writer &w, const ViaRuleRec *r) {
  FILE *fp = w.fp;
  fprintf(fp, "     VIARULE %s GENERATE\n", r->name);
  if ((r->present & YVIARULE_LAYER1) && r->first.layer > 0)
    write_viarule_layer(w, r->first, r->present, YVIARULE_RANGE1, YVIARULE_OVERHANG1,
                        YVIARULE_METALOVERHANG1);
  // The cut layer stands between the two metal layers in the output, and its spacing and rectangle
  // are written whenever it has an id above zero.
  if (r->cut_layer > 0) {
    fprintf(fp, "       LAYER %s\n", Yreadpar_id2layer(r->cut_layer));
    fprintf(fp, "         SPACING %s %s\n", w.len(0, r->cut_spacing_x), w.len(1, r->cut_spacing_y));
    fprintf(fp, "         GEOMETRY %s %s %s %s\n", w.len(0, r->cut_x1), w.len(1, r->cut_y1), w.len(2, r->cut_x2),
            w.len(3, r->cut_y2));
  }
  if ((r->present & YVIARULE_LAYER2) && r->second.layer > 0)
    write_viarule_layer(w, r->second, r->present, YVIARULE_RANGE2, YVIARULE_OVERHANG2,
                        YVIARULE_METALOVERHANG2);
  if (r->resistance >= 0) fprintf(fp, "       RESISTANCE %4.3e\n", r->resistance);
  fprintf(fp, "     END_VIARULE\n");
}

bool is_via(const std::string &name) { return Yreadpar_vianame2id(name.c_str()) > 0; }

// Second pass over the rules, for what the layer and via passes did not write. The queries made
// inside the loop look up single rules and must not restart the walk of Yreadpar_design_rules,
// which has one shared position.
void write_remaining(Writer &w) {
  FILE *fp = w.fp;
  // The technology-wide switches have the blank key, which comes first.
  if (Yreadpar_allow_all_angles() > 0) fprintf(fp, "     ALLOW_ALL_ANGLES\n");
  if (Yreadpar_allow_diagonals() > 0) fprintf(fp, "     ALLOW_DIAGONALS\n");
  int id1, id2;
  char kind;
  for (void *rule = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind;
       rule = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    std::string a, b;
    key_names(Yreadpar_current_rule_key(), &a, &b);
    const char *na = a.c_str(), *nb = b.c_str();
    // These five kinds point to records of their own types, not to a RuleEntry, so reading value
    // through the cast would be wrong for them. A new kind with its own record has to join this
    // list.
    double value = kind == 'A' || kind == 'L' || kind == 'R' || kind == 'z' || kind == 'G'
                       ? 0.0
                       : static_cast<RuleEntry *>(rule)->value;
    switch (kind) {
      case 'A': {
        const ViaRuleSpacing *s = static_cast<ViaRuleSpacing *>(rule);
        fprintf(fp, "     VIARULE %s SPACING", s->name);
        if (std::fabs(s->x - s->y) < 1e-5)
          fprintf(fp, " %s\n", w.len(0, s->x));
        else
          fprintf(fp, " %s %s\n", w.len(0, s->x), w.len(1, s->y));
        break;
      }
      case 'E':
        fprintf(fp, "     EDGE %s %s %s\n", na, nb, w.len(0, value));
        break;
      case 'O':
        fprintf(fp, "     OVERHANG %s %s %s\n", na, nb, w.len(0, value));
        break;
      case 'R': {
        const SpacingRange *r = static_cast<SpacingRange *>(rule);
        // A range without an upper limit is stored with a very large bound; only the lower limit
        // is written then, so that the bound itself does not appear in the output.
        if (r->upper < YRULES_RANGE_UNBOUNDED)
          fprintf(fp, "     SPACING %s %s %s RANGE %s %s", na, nb, w.len(0, r->spacing), w.len(1, r->lower),
                  w.len(2, r->upper));
        else
          fprintf(fp, "     SPACING %s %s %s RANGE %s", na, nb, w.len(0, r->spacing), w.len(1, r->lower));
        if (r->run_length > 0) fprintf(fp, " PARALLELRUNLENGTH %s", w.len(3, r->run_length));
        fprintf(fp, "\n");
        break;
      }
      case 'L':
        if (!(id1 == id2 && id1 > 0))
          write_threshold(w, {a, b, id1, id2, static_cast<SpacingThreshold *>(rule)});
        break;
      case 'S':
        // Both formats take the same four arguments in the same order, so only the word STACK
        // depends on the query.
        fprintf(fp, _Yreadpar_stack_samenet(na, nb, 0) > 0 ? "     SPACING %s %s SAMENET STACK %s\n"
                                                          : "     SPACING %s %s SAMENET %s\n",
                na, nb, w.rlen(0, value));
        break;
      case '^':
        fprintf(fp, "     SPACING %s %s STACK %s\n", na, nb, w.rlen(0, value));
        break;
      case 's': {
        // Spacing of a name with itself is written here unless the layer is a routing layer, which
        // write_layer_rules has covered. Spacing between two different vias comes from the pair
        // loop in Ywriterules. What remains is pairs of different names with at least one that is
        // not a via, and self-spacings outside the routing layers.
        if (a == b) {
          if (id1 > 0 && layer_has(id1, YLAYER_ROUTING)) break;  // written with the layer
        } else if (is_via(a) && is_via(b)) {
          break;  // written with the vias
        }
        double vert = _Yreadpar_spacing_vert(na, nb, 0);
        if (a != b && vert >= 0)
          fprintf(fp, "     SPACING %s %s %s VERTICAL %s\n", na, nb, w.rlen(0, value), w.rlen(1, vert));
        else
          fprintf(fp, "     SPACING %s %s %s\n", na, nb, w.rlen(0, value));
        break;
      }
      case 'z':
        fprintf(fp, "     FORBIDDEN_ZONES %s %s", na, nb);
        // All spans of the pair go into one statement. Slots 0 and 1 can be reused for each span
        // because fprintf has finished with them by then.
        for (const ZoneSpan *z = static_cast<ZoneSpan *>(rule); z; z = z->next)
          fprintf(fp, " (%s %s)", w.len(0, z->lower), w.len(1, z->upper));
        fprintf(fp, "\n");
        break;
      case 'G':
        write_viarule(w, static_cast<ViaRuleRec *>(rule));
        break;
      case 'q':
        if (static_cast<RuleEntry *>(rule)->integer) fprintf(fp, "     VIA_OBS_ARE_WIRES\n");
        break;
      // Kinds already written per layer, such as the pitch 'p', end up here and must not be
      // written twice.
      default:
        break;
    }
  }
}

}  // namespace

const char *Ywriterules_layer_dir(const char *name, int id, char *buffer) {
  // The position of a word is its bit number in the direction value, so the order of this table is
  // fixed.
  static constexpr const char *kWords[] = {"HORIZONTAL", "VERTICAL", "DIAGONAL_INCREASING",
                                           "DIAGONAL_DECREASING", "MINIMAL", "PINS_ONLY", "NEVER"};
  strcpy(buffer, "NONE");
  if (!layer_has(id, YLAYER_ROUTING)) return buffer;
  int dir = name ? Yreadpar_layer_direction(name) : Yreadpar_idlayer_direction(id);
  // An unknown direction (-1) has no representable word list.
  if (dir <= 0) return buffer;
  // This comes before the bit list, so that the combined direction gets its single word and not a
  // quoted list.
  if (dir == YDIR_ORTHOGONAL) return strcpy(buffer, "ORTHOGONAL");
  int count = 0;
  std::string list;
  const char *single = nullptr;
  for (int bit = 0; bit < 7; bit++)
    if (dir & (1 << bit)) {
      single = kWords[bit];
      list += (count++ ? " " : "");
      list += kWords[bit];
    }
  if (count == 1) return strcpy(buffer, single);
  // Several directions share one quoted text, in bit order: bits 0 and 2 give "HORIZONTAL
  // DIAGONAL_INCREASING" with the quotes. A single direction is written bare.
  if (count > 1) snprintf(buffer, 160, "\"%s\"", list.c_str());
  return buffer;
}

const char *Ywriterules_layer_type(int id, char *buffer) {
  // The first matching row wins, so the order of the rows is a priority and not the order of the
  // bits: type 0x42 has both the METAL and the ROUTING bit and is written as METAL. A type that
  // matches no row, or is unknown, gives a single blank.
  static constexpr struct {
    int bit;
    const char *word;
  } kTypes[] = {{0x2, "METAL"},      {0x4, "POLY"},       {0x8, "PDIFF"},     {0x10, "NDIFF"},
                {0x100, "NWELL"},    {0x200, "PWELL"},    {0x400, "NIMPLANT"}, {0x800, "PIMPLANT"},
                {0x40, "ROUTING"},   {0x20, "CUT"},       {0x1000, "BOUNDARY"}, {0x80, "BASE"},
                {0x2000, "VIRTUAL"}};
  strcpy(buffer, " ");
  int type = Yreadpar_id2type(id);
  if (type == -1) return buffer;
  for (const auto &t : kTypes)
    if (type & t.bit) return strcpy(buffer, t.word);
  return buffer;
}

void Ywriterules(FILE *file, int flags) {
  Writer w;
  w.fp = file;
  const char *grid = Yscale_manufacturing_grid(nullptr);
  if (grid) w.grid = Yscale_in(atof(grid));
  long now = 0;
  fprintf(file, "# Generated by Zorvex %s on %s.\n", ZORVEX_VERSION, YcurTime(&now));
  fprintf(file, "RULES\n");
  if (grid) fprintf(file, "     MANUFACTURING_GRID %s\n", grid);
  auto scale = [&](const char *word, double value, double base) {
    // A factor equal to its default is left out, and so is one that is not positive, such as the
    // initial precision of -1.
    if (value > 0 && std::fabs(value - base) >= 1e-5) fprintf(file, "     SCALE %s %4.2e\n", word, value);
  };
  scale("RESISTANCE", Yscale_resG, 1.0);
  scale("CAPACITANCE", Yscale_capG, 1.0);
  // The end of the rules divided the stated precision (by default the delay
  // factor) by the scale; write the stated value so that it reads back.
  scale("PRECISION", Yscale_precisionG * Yscale_get(), Yscale_delayG);
  scale("DELAY", Yscale_delayG, 1.0);

  int n = Yreadpar_numlayers();
  std::vector<int> order;
  const int *given = Yreadpar_layer_order();
  if (given) {
    // The order has n places, numbered from 1, for n layers, so a repeated id always means that
    // another is missing: with three layers, 1 1 3 lacks 2. Ids outside 1..n are passed over here
    // and show up as missing layers too.
    std::vector<char> present(n + 1, 0);
    for (int k = 1; k <= n; k++)
      if (given[k] >= 1 && given[k] <= n) present[given[k]] = 1;
    bool complete = true;
    for (int k = 1; k <= n; k++)
      if (!present[k]) {
        if (complete)
          Ymessage_print2(YMSG_ERROR, "Ywriterules",
                          "Not all layers present in LAYER_ORDER rule.  Ordering ignored...\n");
        complete = false;
        Ymessage_print2(YMSG_ERROR, nullptr, "Missing %s\n", Yreadpar_id2layer(k));
      }
    if (complete)
      for (int k = 1; k <= n; k++) order.push_back(given[k]);
  }
  // Reached without a stated order or with an incomplete one; layers then go out by ascending id.
  if (order.empty())
    for (int k = 1; k <= n; k++) order.push_back(k);

  collect(w);
  // LAYER and VIA lines come before the rules that name them, because the store's name check
  // accepts only a defined layer or a via.
  for (int id : order)
    if (!skipped(id)) write_layer_line(w, id);
  int v = Yreadpar_numvias();
  for (int i = 1; i <= v; i++) write_via(w, i, flags);
  for (int id : order)
    if (!skipped(id) && layer_has(id, YLAYER_ROUTING)) write_layer_rules(w, id, true);
  for (int id : order)
    if (!skipped(id) && !layer_has(id, YLAYER_ROUTING)) write_layer_rules(w, id, false);
  for (int i = 1; i <= v; i++) {
    const char *a = Yreadpar_viaId2name(i);
    if (!a || !_Yreadpar_vianame2layers(a, nullptr, nullptr, 0)) continue;
    // Starting at i + 1 gives each pair once and leaves out a via with itself: three vias give
    // 1-2, 1-3 and 2-3.
    for (int j = i + 1; j <= v; j++) {
      const char *b = Yreadpar_viaId2name(j);
      if (!b || !_Yreadpar_vianame2layers(b, nullptr, nullptr, 0)) continue;
      double s = _Yreadpar_spacing(a, b, 0);
      if (s >= 0) fprintf(file, "     SPACING %s %s %s\n", a, b, w.len(0, s));
    }
  }
  write_remaining(w);
  if (given) {
    fprintf(file, "     LAYER_ORDER\n");
    // Written from the stated order itself, not from the order used above, and ends at the first
    // place that holds no valid id.
    for (int k = 1; k <= n && given[k] >= 1 && given[k] <= n; k++)
      fprintf(file, "        %s\n", Yreadpar_id2layer(given[k]));
    fprintf(file, "     END_ORDER\n");
  }
  fprintf(file, "ENDRULES\n\n");
  if (w.bogus) {
    Ymessage_print2(YMSG_WARNING, "Ywriterules",
                    "There are %d unspecified design rule[s] which were supplied bogus default values.\n",
                    w.bogus);
    Ymessage_print2(YMSG_WARNING, nullptr, "The user must edit the .par file to supply the correct values.\n\n");
  }
}

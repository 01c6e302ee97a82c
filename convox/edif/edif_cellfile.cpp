// EDIF cell description files: one text file per collected cell with its
// outline, its terminals, its instances and its nets, below the first
// directory of MODULEPATH (or in the current directory); and the technology
// scale that turns the outline into meters.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "edif_extract.h"
#include "yfile.h"

namespace edif {

// Factors for x and y that turn EDIF coordinates into meters. read_technology sets them and
// write_cell_file applies them to the outline, so a cell written before its technology form is
// read still gets the earlier values.
double unit_scaleG[2] = {1.0, 1.0};

namespace {

bool is_directory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string with_slash(const char *dir) {
  std::string d = dir ? dir : "";
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

// The file of a cell, or empty when none is written.
std::string cell_file_path(const std::string &name, bool has_contents) {
  // The extension records what the file holds: "min" for a cell with contents, "io" for an
  // interface alone.
  const char *ext = has_contents ? "min" : "io";
  if (currentdirG) return name + "." + ext;
  // The search starts at directory 1 because directory 0 is where the output goes. A cell with
  // contents skips this test and is written even if a later directory knows its name.
  if (!has_contents && n_module_dirsG > 1)
    for (int i = 1; i < n_module_dirsG; ++i)
      if (is_directory(with_slash(module_dirsG[i]) + name)) {
        if (debugG > 0) fprintf(stderr, "Not writing cell '%s': is in MODULEPATH\n", name.c_str());
        return "";
      }
  // With "lib" as the first directory, the cell "inv" with contents goes to "lib/inv/inv.min".
  // mkdir makes just the last level, so "lib" itself must exist already.
  std::string dir = with_slash(n_module_dirsG > 0 ? module_dirsG[0] : ".") + name;
  if (!is_directory(dir) && mkdir(dir.c_str(), 0755) != 0) {
    if (debugG >= 0) fprintf(stderr, "Couldn't find/create cell directory '%s'!\n", dir.c_str());
    return "";
  }
  return dir + "/" + name + "." + ext;
}

// Walks the chain of dimensions: 4 followed by 2 gives "[0:3][0:1]". A null chain, meaning no
// array, gives the empty string, so callers can append the result unconditionally.
std::string range_text(const EDIFNODE *dimension) {
  std::string r;
  for (; dimension; dimension = dimension->next)
    if (dimension->type == EDIF_INTEGER) r += "[0:" + std::to_string(dimension->value.integer - 1) + "]";
  return r;
}

// The indices of a leading member form: (member a 2 3) gives "[2][3]". Its first child is the
// name, hence the start at the second one.
std::string member_indices(const EDIFNODE *named) {
  EDIFNODE *first = named->value.child;
  if (!first || first->type != keys().member) return "";
  std::string r;
  for (EDIFNODE *i = first->value.child ? first->value.child->next : nullptr; i; i = i->next)
    if (i->type == EDIF_INTEGER) r += "[" + std::to_string(i->value.integer) + "]";
  return r;
}

// Lives for one write_cell_file call, which opens and closes the stream. The instance table must
// be filled before the nets are written, since joined_item looks up its pins there.
struct CellFile {
  FILE *out;
  EDIFNODE *cell;
  // Instances of the contents by identifier: given name (quotes removed) and the file's cell.
  std::unordered_map<const char *, std::pair<std::string, EDIFNODE *>> instances;

  // Every run of printable characters gets its own "# " line, so a line break inside a string
  // cannot put raw text into the file. The newline goes before each run and once at the end; this
  // is therefore called between records, not within one.
  void comment(const EDIFNODE *form) {
    for (EDIFNODE *s = form->value.child; s; s = s->next) {
      if (s->type != EDIF_STRING) continue;
      bool run = false;
      for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s->value.text); *p; ++p) {
        bool printable = (*p >= 0x20 && *p < 0x7f) || *p == '\t';
        if (printable && !run) fputs("\n# ", out);
        if (printable) fputc(*p, out);
        run = printable;
      }
    }
    fputc('\n', out);
  }
  void comments_of(const EDIFNODE *form) { each_of(form, keys().comment, [&](EDIFNODE *c) { comment(c); }); }

  // The last direction form counts. Without one the line ends bare, and a word other than INPUT or
  // OUTPUT becomes inout.
  void terminal(EDIFNODE *port) {
    comments_of(port);
    fprintf(out, "TERMINAL %s%s", fix_name(given_name(port)).c_str(), range_text(dimensions(port)).c_str());
    const char *d = value_word(last_of(port, keys().direction));
    fputs(!d ? "\n" : name_equal(d, "INPUT") ? " in\n" : name_equal(d, "OUTPUT") ? " out\n" : " inout\n", out);
  }

  void instance(EDIFNODE *inst) {
    const Keys &k = keys();
    comments_of(inst);
    std::string name = fix_name(given_name(inst));
    fprintf(out, "INST %s%s", name.c_str(), range_text(dimensions(inst)).c_str());
    // The message goes to the standard error stream, so the half-written INST line stays whole.
    if (EDIFNODE *list = first_of(inst, k.view_list)) unsupported(list);
    EDIFNODE *view_ref = first_of(inst, k.view_ref);
    EDIFNODE *cell_ref = view_ref ? first_of(view_ref, k.cell_ref) : nullptr;
    if (!cell_ref && view_ref && debugG >= 0) fprintf(stderr, "Missing '(cellRef ...' at instance '%s'!\n", name.c_str());
    fprintf(out, " %s\n", cell_ref ? renamesG->cell_name(identifier(cell_ref)) : "");
  }

  // Recurses through portList: each level adds an index to the net name and uses up one dimension.
  // For a net "bus" of size 4, the first element, a plain portRef to "a", gives "PORT bus[0] a".
  void joined_item(EDIFNODE *item, const std::string &net, const EDIFNODE *dimension) {
    const Keys &k = keys();
    std::string rest = range_text(dimension);
    if (item->type == k.port_ref) {
      EDIFNODE *name_node = item->value.child;
      // For an indexed port the identifier sits in the member form, not directly in the portRef.
      const char *port_id = identifier(name_node && name_node->type == k.member ? name_node : item);
      EDIFNODE *second = name_node ? name_node->next : nullptr;
      // A portRef without a second item means a port of this cell itself, so its name is looked up
      // among the cell's own renames.
      if (!second) {
        fprintf(out, "PORT %s%s %s\n", net.c_str(), rest.c_str(), renamesG->port_name(cell, port_id).c_str());
        return;
      }
      std::string inst_name = "???";
      EDIFNODE *owner = nullptr;
      std::string inst_indices;
      if (second->type == k.instance_ref) {
        const char *id = identifier(second);
        auto it = instances.find(id);
        // An instance that is not in the table keeps its identifier as name. Its owner stays null,
        // and port_name then returns the port identifier unchanged.
        inst_name = it != instances.end() ? it->second.first : fix_name(id);
        owner = it != instances.end() ? it->second.second : nullptr;
        inst_indices = member_indices(second);
      } else {
        unsupported(second);
      }
      // The net's remaining range is repeated after the port: a net "bus" of size 4 on port "d" of
      // "u1" gives "PIN bus[0:3] u1 d[0:3]". An indexed port ends with its own indices instead, as
      // in "PIN n u1 d[2]".
      fprintf(out, "PIN %s%s %s%s %s%s%s\n", net.c_str(), rest.c_str(), inst_name.c_str(), inst_indices.c_str(),
              renamesG->port_name(owner, port_id).c_str(), rest.c_str(), member_indices(item).c_str());
    } else if (item->type == k.port_list) {
      long i = 0;
      for (EDIFNODE *e = item->value.child; e; e = e->next, ++i)
        joined_item(e, net + "[" + std::to_string(i) + "]", dimension ? dimension->next : nullptr);
      // Checked after the elements are written, so a mismatch is reported but leaves the lines in
      // the file.
      if (dimension && dimension->type == EDIF_INTEGER && i != dimension->value.integer) {
        fprintf(stderr, "Warning: Edif error: mismatch in array dimension\n");
        fprintf(stderr, "      Line %d: declared %ld, used %ld\n", dimension->line, dimension->value.integer, i);
      }
    } else {
      unsupported(item);
    }
  }

  void net_block(EDIFNODE *net) {
    const Keys &k = keys();
    std::string name = given_name(net);
    EDIFNODE *dimension = dimensions(net);
    fprintf(out, "NET %s%s\n", name.c_str(), range_text(dimension).c_str());
    for (EDIFNODE *c = net->value.child; c; c = c->next)
      if (c->type == k.joined)
        for (EDIFNODE *item = c->value.child; item; item = item->next) joined_item(item, name, dimension);
      else if (c->type == k.comment)
        comment(c);
  }

  // The instances (or nets) of a contents, pages opened.  The comments of
  // the contents go with its instances, those of a page into both parts.
  void contents_items(EDIFNODE *contents, int kind, bool page = false) {
    const Keys &k = keys();
    for (EDIFNODE *c = contents->value.child; c; c = c->next)
      if (c->type == kind) kind == k.net ? net_block(c) : instance(c);
      else if (c->type == k.comment && (page || kind == k.instance)) comment(c);
      else if (c->type == k.page) contents_items(c, kind, true);
  }
};

// The outline of an interface: its first protectionFrame's boundingBox,
// else its last symbol's; false when there is none or it is malformed.
bool outline(EDIFNODE *interface, long *width, long *height) {
  const Keys &k = keys();
  EDIFNODE *box = nullptr;
  // A frame without a boundingBox does not end the search; the first box found is kept.
  each_of(interface, k.protection_frame, [&](EDIFNODE *f) {
    if (!box) box = first_of(f, k.bounding_box);
  });
  if (!box)
    if (EDIFNODE *symbol = last_of(interface, k.symbol)) box = first_of(symbol, k.bounding_box);
  if (!box) return false;
  EDIFNODE *rect = first_of(box, k.rectangle);
  EDIFNODE *a = rect ? rect->value.child : nullptr, *b = a ? a->next : nullptr;
  auto coordinates = [](EDIFNODE *pt, long *x, long *y) {
    EDIFNODE *cx = pt->value.child, *cy = cx ? cx->next : nullptr;
    if (!cx || !cy || cx->type != EDIF_INTEGER || cy->type != EDIF_INTEGER) return false;
    *x = cx->value.integer, *y = cy->value.integer;
    return true;
  };
  long x1, y1, x2, y2;
  // Both corners must be pt forms with two plain integers. Since the size is the absolute
  // difference, their order is free: (pt 10 0) and (pt 0 5) give 10 by 5. On failure width and
  // height are left unset.
  if (!a || !b || a->type != k.pt || b->type != k.pt || !coordinates(a, &x1, &y1) || !coordinates(b, &x2, &y2)) {
    if (debugG >= 0) fprintf(stderr, "Line %d: '(pt ..' expected!\n", box->line);
    return false;
  }
  *width = std::labs(x2 - x1), *height = std::labs(y2 - y1);
  return true;
}

}  // namespace

void write_cell_file(EDIFNODE *cell, EDIFNODE *interface, EDIFNODE *contents) {
  if (!edif_filesG) return;
  const Keys &k = keys();
  // Building the path may create the cell's directory, so this must stay behind the edif_filesG
  // test.
  std::string path = cell_file_path(fix_name(given_name(cell)), contents != nullptr);
  if (path.empty()) return;
  FILE *out = Yfile_open(path.c_str(), "w", 0);
  if (!out) {
    if (debugG >= 0) fprintf(stderr, "Couldn't open file '%s' for writing!\n", path.c_str());
    return;
  }
  if (debugG > 0) fprintf(stderr, "Opened '%s' for writing.\n", path.c_str());
  CellFile file{out, cell, {}};
  long width, height;
  if (interface && outline(interface, &width, &height)) {
    // With a factor of 1e-9, a width of 2000 is written as 2e-06.
    if (unscaleG) fprintf(out, "SHAPE %g %g\n", width * unit_scaleG[0], height * unit_scaleG[1]);
    else fprintf(out, "SHAPE %ld %ld\n", width, height);
  }
  for (EDIFNODE *c = interface ? interface->value.child : nullptr; c; c = c->next)
    if (c->type == k.port) file.terminal(c);
    else if (c->type == k.comment) file.comment(c);
  if (contents) {
    // The table is keyed by the address of the identifier, which works because names are interned.
    // emplace keeps the first of two instances with the same identifier.
    auto note = [&](EDIFNODE *i) {
      EDIFNODE *view_ref = first_of(i, k.view_ref);
      EDIFNODE *cell_ref = view_ref ? first_of(view_ref, k.cell_ref) : nullptr;
      EDIFNODE *owner = nullptr;
      // findcells enters each cell just before converting it, so cells that come later in the file
      // are not found here. Their pins then show port identifiers instead of given names.
      if (cell_ref)
        if (auto it = renamesG->cell_forms.find(identifier(cell_ref)); it != renamesG->cell_forms.end())
          owner = it->second;
      file.instances.emplace(identifier(i), std::make_pair(fix_name(given_name(i)), owner));
    };
    for (EDIFNODE *c = contents->value.child; c; c = c->next)
      if (c->type == k.instance) note(c);
      else if (c->type == k.page) each_of(c, k.instance, note);
    // "%%" separates the header, the instances and the nets; an interface-only file has neither
    // separator.
    fputs("%%\n", out);
    file.contents_items(contents, k.instance);
    fputs("%%\n", out);
    file.contents_items(contents, k.net);
  }
  fflush(out);
  Yfile_close(out);
}

void read_technology(EDIFNODE *technology) {
  const Keys &k = keys();
  // The factors below are multiplied in, so they must start from 1 or an earlier technology would
  // carry over.
  unit_scaleG[0] = unit_scaleG[1] = 1.0;
  EDIFNODE *definition = technology->value.child;
  if (!definition || definition->type != k.number_definition) {
    if (debugG >= 0) fprintf(stderr, "Line %d: missing `numberDefinition'!\n", technology->line);
    return;
  }
  // Takes an integer or an e form of mantissa and exponent: (e 5 -9) is 5e-9. Anything else is
  // reported and counts as 1, which leaves a product unchanged.
  auto value = [&](EDIFNODE *v) {
    if (v && v->type == EDIF_INTEGER) return static_cast<double>(v->value.integer);
    EDIFNODE *m = v && v->type == k.e ? v->value.child : nullptr, *x = m ? m->next : nullptr;
    if (m && x && m->type == EDIF_INTEGER && x->type == EDIF_INTEGER)
      return static_cast<double>(m->value.integer) * std::pow(10.0, static_cast<double>(x->value.integer));
    if (debugG >= 0) fprintf(stderr, "Line %d: some `numberValue' expected!\n", v ? v->line : technology->line);
    return 1.0;
  };
  bool distance = false;
  for (EDIFNODE *item = definition->value.child; item; item = item->next) {
    EDIFNODE *a = item->value.child, *b = a ? a->next : nullptr;
    if (item->type == k.scale) {
      EDIFNODE *unit = b ? b->next : nullptr;
      if (!unit || unit->type != k.unit) {
        if (debugG >= 0) fprintf(stderr, "Line %d: missing `unit'!\n", item->line);
        return;
      }
      double va = value(a), vb = value(b);
      const char *word = value_word(unit);
      // A scale reads "a EDIF units equal b real units": (scale 1000 (e 1 -6) (unit distance))
      // gives 1e-6 / 1000 = 1e-9 for both axes. Scales of other units are passed over.
      if (word && name_equal(word, "DISTANCE")) {
        unit_scaleG[0] *= vb / va, unit_scaleG[1] *= vb / va;
        distance = true;
      }
    } else if (item->type == k.grid_map) {
      // gridMap has a separate factor for each axis. As everything is a product, it may come
      // before or after the scale.
      unit_scaleG[0] *= value(a), unit_scaleG[1] *= value(b);
    }
  }
  if (!distance) {
    if (debugG >= 0) fprintf(stderr, "Line %d: Missed `(scale ... (unit distance))'!\n", technology->line);
    return;
  }
  if (unscaleG) {
    if (debugG > 0)
      fprintf(stderr, "Unscale EDIF coordinates to [m] by multiplying with [%8.4g,%8.4g]\n", unit_scaleG[0],
              unit_scaleG[1]);
  } else {
    if (debugG > 0)
      fprintf(stderr, "Leaving EDIF coordinates in units of (%g,%g) [m]\n", unit_scaleG[0], unit_scaleG[1]);
    // Reset after the message, which still needs the real factors.
    unit_scaleG[0] = unit_scaleG[1] = 1.0;
  }
}

}  // namespace edif

// What the cell extraction and the cell description files share: the
// keyword numbers they walk the tree by, tree walking, names, the views of
// a cell and the renames of one read.
#pragma once
#include <string>
#include <unordered_map>

#include "edif.h"

namespace edif {

// Keyword numbers of the forms the extraction reads.
struct Keys {
  int library, external, cell, technology, view, view_type, contents, interface, port, direction, array, rename,
      instance, page, view_ref, cell_ref, net, joined, port_ref, instance_ref, member, port_list, global_port_ref,
      view_list, number_definition, scale, unit, grid_map, e, bounding_box, rectangle, pt, protection_frame, symbol,
      comment;
};
const Keys &keys();

// The first and the last child of a form with that keyword (null when none).
EDIFNODE *first_of(const EDIFNODE *form, int type);
EDIFNODE *last_of(const EDIFNODE *form, int type);
template <class F>
void each_of(const EDIFNODE *form, int type, F f) {
  for (EDIFNODE *c = form && form->type > 0 ? form->value.child : nullptr; c; c = c->next)
    if (c->type == type) f(c);
}
// The text of a value keyword's value (viewType NETLIST): null when none.
const char *value_word(const EDIFNODE *form);

// A name with its leading double quote, and a closing one, removed when it
// holds no blank (the error names an unbalanced one).
std::string fix_name(const char *name);
// The given name of a named form: its rename's string, else its identifier.
inline const char *given_name(const EDIFNODE *form) { return realnameof(form, 1); }
// The identifier of a named form.
inline const char *identifier(const EDIFNODE *form) { return nameof(form); }
// The dimension nodes of a form named by an array (integers, the first
// dimension first), or none.
EDIFNODE *dimensions(const EDIFNODE *form);

// The views of a cell chosen for the read.
struct CellViews {
  EDIFNODE *netlist = nullptr, *geometry = nullptr;
  bool any() const { return netlist || geometry; }
};
CellViews choose_edif_views(EDIFNODE *cell);

// Renames of one read: interned identifier -> given name, quotes removed.
// A port's rename belongs to the ports of its cell.
struct Renames {
  std::unordered_map<const char *, std::string> cells;
  std::unordered_map<const EDIFNODE *, std::unordered_map<const char *, std::string>> ports;  // by cell form
  std::unordered_map<const char *, EDIFNODE *> cell_forms;  // the first cell of an identifier
  const char *cell_name(const char *id) const;              // the rename, else the identifier
  std::string port_name(const EDIFNODE *cell, const char *id) const;
};
extern Renames *renamesG;  // of the read in progress

// The interface of a cell's views: the netlist view's, else the geometry
// view's; null, said, when neither has one.
EDIFNODE *cell_interface(EDIFNODE *cell, const CellViews &views);
// The line said for a form the extraction does not take.
void unsupported(const EDIFNODE *item);

// The cell description file of a collected cell, written when the
// file-writing switch is on (cell description files).
void write_cell_file(EDIFNODE *cell, EDIFNODE *interface, EDIFNODE *contents);
// The technology scale of a library (the -g switch).
void read_technology(EDIFNODE *technology);
extern double unit_scaleG[2];  // x and y factors

}  // namespace edif

// Small GDS libraries built element by element through the library's own
// builder, a Tcl interpreter for the answers of the query and listing
// workers, and the globals the translator's program would hold.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tcl.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gds.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yscale.h"

namespace gdskit {

using Points = std::vector<std::pair<double, double>>;

// Makes an empty structure and closes it at once; elements join it later through open(). The name
// goes in as a gds_clone copy, so the caller's text may go away.
inline gds_structure *structure(const char *name) {
  gds_structure *s = gds_struct(gds_clone(name));
  gds_end_struct();
  return s;
}

inline void points(const Points &p) {
  gds_pt_count(static_cast<int>(p.size()));
  for (auto [x, y] : p) gds_pt(x, y);
}

// Selects the structure that the next element joins, so a test can add to several structures in
// turn. The result is null in every case; the builders take their element from
// gdS->current_element.
inline gds_element *open(gds_structure *s) {
  gdS->current_structure = s;
  return nullptr;
}

// Points go in as given, so repeat the first one to close the outline. The closed and Manhattan
// flags are not set here; box() adds them.
inline gds_element *boundary(gds_structure *s, int layer, int datatype, const Points &p) {
  open(s);
  gds_boundary();
  gds_element *e = gdS->current_element;
  gds_layertype(layer, datatype);
  points(p);
  gds_end_obj();
  return e;
}

inline gds_element *box(gds_structure *s, int layer, double x1, double y1, double x2, double y2) {
  // The corners run up the left edge first and come back to the start: 0, 0, 10, 20 gives 0 0, 0
  // 20, 10 20, 10 0, 0 0.
  gds_element *e = boundary(s, layer, 0, {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}});
  e->flags |= GDS_CLOSED | GDS_MANHATTAN;
  return e;
}

inline gds_element *path(gds_structure *s, int layer, int width, int type, const Points &p) {
  open(s);
  gds_path();
  gds_element *e = gdS->current_element;
  gds_layertype(layer, 0);
  gds_pathtype(type);
  gds_width(width);
  points(p);
  gds_end_obj();
  return e;
}

inline gds_element *text(gds_structure *s, int layer, int texttype, const char *string, double x, double y) {
  open(s);
  gds_text();
  gds_element *e = gdS->current_element;
  gds_layertype(layer, texttype);
  gds_string(gds_clone(string));
  points({{x, y}});
  gds_end_obj();
  return e;
}

// Without a gds_end_obj the reference stays the current element, so a test can hang properties on
// it right after this call.
inline gds_element *sref(gds_structure *s, const char *name, double x, double y, int strans = 0, double angle = 0) {
  open(s);
  gds_sref(gds_clone(name));
  gds_element *e = gdS->current_element;
  gds_sref_trans(strans);
  gds_sref_angle(angle);
  points({{x, y}});
  return e;
}

inline gds_element *aref(gds_structure *s, const char *name, int columns, int rows, const Points &corners,
                         int strans = 0, double angle = 0) {
  open(s);
  gds_aref(gds_clone(name));
  gds_element *e = gdS->current_element;
  gds_sref_trans(strans);
  gds_sref_angle(angle);
  gds_sref_colrow(columns, rows);
  points(corners);
  return e;
}

// The list elements of an interpreter result.
inline std::vector<std::string> elements(Tcl_Interp *interp) {
  int n = 0;
  const char **v = nullptr;
  std::vector<std::string> out;
  // A malformed list becomes one marker element, so the comparison fails with something readable.
  if (Tcl_SplitList(interp, Tcl_GetStringResult(interp), &n, &v) != TCL_OK) return {"<not a list>"};
  for (int i = 0; i < n; ++i) out.emplace_back(v[i]);
  // Tcl_SplitList puts the array and its strings in one block: a single free, after the strings
  // are copied.
  Tcl_Free(reinterpret_cast<char *>(v));
  return out;
}

// The messages printed while it lives.
class Messages {
 public:
  // The hook holds the address of this object, which is why it cannot be copied.
  Messages() { Ymessage_func(collect, YMSGHOOK_OTHER, this, 0); }
  ~Messages() { Ymessage_func_delete(collect); }
  Messages(const Messages &) = delete;
  Messages &operator=(const Messages &) = delete;
  std::string text;

 private:
  static void collect(const char *t, int, void *self) { static_cast<Messages *>(self)->text += t; }
};

// A fresh library in design units of one user unit, and an interpreter.
class GdsTest : public ::testing::Test {
 protected:
  Tcl_Interp *interp = nullptr;
  void SetUp() override {
    Yscale_set(1.0, 0);
    gds_init();
    gds_free_all();
    gds_init();
    interp = Tcl_CreateInterp();
  }
  void TearDown() override {
    // The kept search tree goes before the library it was built from.
    gds_free_edit_quadtree();
    gds_free_all();
    Tcl_DeleteInterp(interp);
  }
  std::vector<std::string> answer() {
    // The elements are copied before the reset, which keeps one answer out of the next.
    auto out = elements(interp);
    Tcl_ResetResult(interp);
    return out;
  }
};

}  // namespace gdskit

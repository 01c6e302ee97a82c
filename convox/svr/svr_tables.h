// The SVR layer and via tables that a TDL read fills and the PDL reader and
// the CDL and TDL writers read, the unit divisor and the point list of the
// number grammar, and the TDL grammar's actions.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "svr_state.h"

struct SvrLayer {
  std::string name, set;      // the layer and its rule set
  double line_pad = 0, pad_pad = 0;
  std::vector<double> widths, seconds;  // the LINE_SPECS pairs
};
struct SvrVia {
  int first = 0, second = 0;  // 1-based layer indices, 0 for none
  double x = 0, y = 0;        // the pad size
};
struct SvrPoint {
  double x, y;
};

extern std::vector<SvrLayer> svr_layersG;        // layer k is svr_layersG[k - 1]
extern std::map<std::string, SvrVia> svr_viasG;  // by via name
extern int svr_tdl_readG;                        // a TDL read ran in this process
extern int svr_current_layerG;                   // 1-based, 0 for none
extern std::vector<SvrPoint> svr_pointsG;        // the last point list read

// ---- numbers and point lists
void svr_scale_input(int divisor);
double svr_scale_number(int value);
void svr_points_start();
void svr_point_add(double x, double y);

// ---- the TDL grammar's actions
int TDL_yyparse();
int TDL_yylex();
void add_svr_layer(const char *name, const char *set);
void start_new_svr_layer(const char *set);
void svr_line_pad(double value);
void svr_pad_pad(double value);
void svr_line_spec(double first, double second);
void svr_add_via(const char *name);
void svr_pad_size(const char *name, double x, double y);
int svr_layer(const char *name);  // the 1-based index, made current; 0 when none
void svr_build_fh_rules();

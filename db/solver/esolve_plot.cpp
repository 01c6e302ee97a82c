// Encapsulated PostScript plots of a block's kept solutions: the chain of
// blocks as columns of solution boxes joined by lines, and a scatter of two
// of the block's variables.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "esolve.h"

namespace {

struct FileCloser {
  void operator()(FILE *f) const { fclose(f); }
};

// The blocks from the first to `block`, each with the solutions of that
// block that lie on a kept chain (in first-seen order).
std::vector<std::vector<ES_SOLUTION *>> chain_columns(ES_BLOCK *block) {
  std::vector<std::vector<ES_SOLUTION *>> columns(block->id + 1);
  std::map<ES_SOLUTION *, bool> seen;
  for (ES_SOLUTION *s = block->solutions; s; s = s->next)
    for (ES_SOLUTION *c = s; c; c = c->prev)
      if (c->block && c->block->id <= block->id && seen.emplace(c, true).second) columns[c->block->id].push_back(c);
  return columns;
}

}  // namespace

int es_graphic_solutions(ESOLVE *, ES_BLOCK *block, ES_GRAPH *graph) {
  if (!block || !graph) return 1;
  if (!block->solutions) {
    printf("NO SOLUTIONS!\n");
    return 1;
  }
  const ES_GRAPHS &g = graph->layout;
  std::unique_ptr<FILE, FileCloser> out(fopen(g.file ? g.file : "esolve.eps", "w"));
  if (!out) return 1;
  FILE *f = out.get();
  const int right = std::max(g.chain_x + g.chain_w, g.plot_x + g.plot_w) + g.margin;
  const int top = std::max(g.chain_y + g.chain_h, g.plot_y + g.plot_h) + g.margin;
  fprintf(f, "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: %d %d %d %d\n", 0, 0, right, top);
  fprintf(f, "%%%%Title: esolved\n%%%%Pages: 1\n%%%%EndComments\n");
  fprintf(f, "/Helvetica findfont [10 0 0 10 0 0] makefont setfont\n");
  fprintf(f, "0.5 setlinewidth\n");

  // The chain: one column per block, a box per solution, lines to the
  // solution each extends.
  const auto columns = chain_columns(block);
  std::map<const ES_SOLUTION *, std::pair<double, double>> at;
  const double dx = columns.size() > 1 ? static_cast<double>(g.chain_w) / (columns.size() - 1) : 0;
  for (size_t c = 0; c < columns.size(); ++c) {
    const auto &col = columns[c];
    const double dy = col.size() > 1 ? static_cast<double>(g.chain_h) / (col.size() - 1) : 0;
    for (size_t i = 0; i < col.size(); ++i)
      at[col[i]] = {g.chain_x + c * dx, g.chain_y + (col.size() > 1 ? i * dy : g.chain_h / 2.0)};
  }
  for (const auto &[s, p] : at) {
    fprintf(f, "newpath %.2f %.2f %d %d rectstroke\n", p.first - g.dot, p.second - g.dot, 2 * g.dot, 2 * g.dot);
    if (auto prev = at.find(s->prev); s->prev && prev != at.end())
      fprintf(f, "newpath %.2f %.2f moveto %.2f %.2f lineto stroke\n", prev->second.first, prev->second.second,
              p.first, p.second);
  }

  // The scatter, scaled to the range of the two variables.
  float xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  bool first = true;
  for (ES_SOLUTION *s = block->solutions; s; s = s->next) {
    const float x = s->values[graph->xvar], y = s->values[graph->yvar];
    if (first || x < xlo) xlo = x;
    if (first || x > xhi) xhi = x;
    if (first || y < ylo) ylo = y;
    if (first || y > yhi) yhi = y;
    first = false;
  }
  if (xhi == xlo) xlo -= 1, xhi += 1;
  if (yhi == ylo) ylo -= 1, yhi += 1;
  fprintf(f, "newpath %d %d %d %d rectstroke\n", g.plot_x, g.plot_y, g.plot_w, g.plot_h);
  for (ES_SOLUTION *s = block->solutions; s; s = s->next) {
    const double x = g.plot_x + g.plot_w * (s->values[graph->xvar] - xlo) / (xhi - xlo);
    const double y = g.plot_y + g.plot_h * (s->values[graph->yvar] - ylo) / (yhi - ylo);
    fprintf(f, "newpath %.2f %.2f %d 0 360 arc fill\n", x, y, g.dot);
  }
  fprintf(f, "%d %d moveto\n(Power) show\n", g.plot_x + g.plot_w / 2 - 15, g.plot_y - 25);
  fprintf(f, "gsave %d %d translate 90 rotate 0 0 moveto\n(Delay) show\ngrestore\n", g.plot_x - 40,
          g.plot_y + g.plot_h / 2 - 15);
  fprintf(f, "%d %d moveto\n(%2.1e) show\n", g.plot_x, g.plot_y - 12, xlo);
  fprintf(f, "%d %d moveto\n(%2.1e) show\n", g.plot_x + g.plot_w - 30, g.plot_y - 12, xhi);
  fprintf(f, "%d %d moveto\n(%2.1e) show\n", g.plot_x - 45, g.plot_y, ylo);
  fprintf(f, "%d %d moveto\n(%2.1e) show\n", g.plot_x - 45, g.plot_y + g.plot_h - 10, yhi);
  fprintf(f, "showpage\n");
  return ferror(f) ? 1 : 0;
}

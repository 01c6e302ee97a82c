// The expression solver: building blocks, options, expressions and filters,
// evaluation, and the block-by-block solve with keep and Pareto filters.
#include "esolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Searches combinations of options: blocks are solved in the order they were made, and every
// solution kept from one block is extended by each option of the next. The es_new_ calls attach
// variables, options and filters to the current block, and statements to its current option; all
// variables must exist before the first solution, whose value array is sized then. A solution
// points through prev to its choice in the previous block and through next to its siblings. This
// store owns the parts, so raw pointers stay valid until es_free; free_list only marks solutions
// for reuse.
struct ES_STORE {
  std::vector<std::unique_ptr<ES_EXPR>> exprs;
  std::vector<std::unique_ptr<char[]>> strings;
  std::vector<std::unique_ptr<float[]>> floats;
  std::vector<std::unique_ptr<char *[]>> names;
  std::vector<std::unique_ptr<int[]>> ints;
  std::vector<std::unique_ptr<float *[]>> rows;
  std::vector<std::unique_ptr<ES_SOLUTION>> solutions;
  std::vector<std::unique_ptr<ES_BLOCK>> blocks;
  std::vector<std::unique_ptr<ES_OPT>> opts;
  std::vector<std::unique_ptr<ES_KEEP>> keeps;
  std::vector<std::unique_ptr<ES_PARDIM>> dims;
  std::vector<std::unique_ptr<ES_PARETO>> paretos;
  std::vector<std::unique_ptr<ES_FILTER>> filters;
  std::vector<std::unique_ptr<ES_GRAPH>> graphs;
  std::vector<std::unique_ptr<ES_TABLE>> tables;
  std::vector<ES_SOLUTION *> free_list;
};

namespace {

template <class T>
T *array(std::vector<std::unique_ptr<T[]>> &store, int count) {
  // At least one zeroed element is made, so a count of 0 still gives a usable pointer. Growth of
  // the store moves only the owners, not the arrays.
  store.push_back(std::make_unique<T[]>(std::max(count, 1)));
  return store.back().get();
}

template <class T>
T *keep(std::vector<std::unique_ptr<T>> &store) {
  store.push_back(std::make_unique<T>());
  return store.back().get();
}

ES_EXPR *new_expr(ESOLVE *es, int op) {
  ES_EXPR *e = keep(es->store->exprs);
  e->op = op;
  // -1 marks a node bound to no variable; eval_expr reads such an ES_VAR as 0.
  e->block = e->var = -1;
  return e;
}

int var_index(const ES_BLOCK *block, const char *name) {
  for (int i = 0; block && name && i < block->numvars; ++i)
    if (!strcmp(block->var_names[i], name)) return i;
  return -1;
}

ES_BLOCK *find_block(ESOLVE *es, const char *name) {
  // "this" means the current block even if some block bears that name.
  if (name && !strcmp(name, "this")) return es->block;
  for (ES_BLOCK *b = es->blocks; b && name; b = b->next)
    if (!strcmp(b->name, name)) return b;
  return nullptr;
}

// Links a statement behind the current option's last one when asked to. Without a current option
// the statement comes back unlinked, for the caller to place.
ES_EXPR *append(ESOLVE *es, ES_EXPR *statement, int append) {
  if (!append || !statement || !es->opt) return statement;
  if (!es->opt->statements)
    es->opt->statements = statement;
  else
    es->last->next = statement;
  es->last = statement;
  return statement;
}

// The solution of the block on the chain that ends at s, null when none.
ES_SOLUTION *on_chain(ES_SOLUTION *s, int block) {
  while (s && (!s->block || s->block->id != block)) s = s->prev;
  return s;
}

// The store still owns the solution, so it must be listed here only once, or two callers would be
// handed the same object.
void recycle(ESOLVE *es, ES_SOLUTION *s) { es->store->free_list.push_back(s); }

// True when a is better than b for a filter.
bool better(double a, double b, int larger) { return larger ? a > b : a < b; }

// A keep filter's heap: the worst kept solution at the front.
struct KeepHeap {
  ES_KEEP *keep;
  std::vector<std::pair<double, ES_SOLUTION *>> items;
  // The standard heap puts the greatest element in front; calling the better one "less" brings the
  // worst there. When larger wins, keys 5, 3 and 9 have 3 in front.
  bool operator()(const std::pair<double, ES_SOLUTION *> &a, const std::pair<double, ES_SOLUTION *> &b) const {
    return better(a.first, b.first, keep->larger);
  }
  // True when the heap took the solution.
  bool offer(ESOLVE *es, ES_SOLUTION *s) {
    const double key = eval_expr(keep->expr, s);
    if (static_cast<int>(items.size()) >= keep->count) {
      // A full heap takes only a strictly better solution, so on a tie the earlier one stays. With
      // a count of 0 nothing is ever taken. For count 2 and larger winning, 5 and 3 fill the heap,
      // then 9 replaces 3.
      if (items.empty() || !better(key, items.front().first, keep->larger)) return false;
      std::pop_heap(items.begin(), items.end(), *this);
      ES_SOLUTION *dropped = items.back().second;
      items.pop_back();
      // held counts the heaps that keep a solution. One dropped here but still kept by another
      // filter must not be recycled.
      if (--dropped->held == 0) recycle(es, dropped);
    }
    items.emplace_back(key, s);
    std::push_heap(items.begin(), items.end(), *this);
    ++s->held;
    return true;
  }
};

// Keeps in each cell of the dimensions' bins the best solution.
std::vector<ES_SOLUTION *> pareto_filter(ESOLVE *es, const ES_PARETO *pareto, const std::vector<ES_SOLUTION *> &in) {
  printf("Doing a pareto filter!\n");
  std::vector<long> cell(in.size(), 0);
  long radix = 1;
  // Each dimension adds one digit to a mixed-radix cell number. With 4 and 3 bins, bin 2 in the
  // first and bin 1 in the second give 2 + 1 * 4 = 6.
  for (const ES_PARDIM *d = pareto->dims; d; d = d->next) {
    std::vector<double> v(in.size());
    double lo = 0, hi = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      v[i] = eval_expr(d->expr, in[i]);
      if (i == 0 || v[i] < lo) lo = v[i];
      if (i == 0 || v[i] > hi) hi = v[i];
    }
    const int bins = std::max(d->bins, 1);
    for (size_t i = 0; i < in.size(); ++i) {
      // With 5 bins over 0 to 10, the value 4 lands in bin 2. The maximum computes to 5 and is
      // clamped to bin 4. When all values are equal they share bin 0, which avoids dividing by
      // zero.
      long bin = hi > lo ? static_cast<long>(std::floor(bins * (v[i] - lo) / (hi - lo))) : 0;
      bin = std::clamp(bin, 0L, static_cast<long>(bins - 1));
      cell[i] += bin * radix;
    }
    radix *= bins;
  }
  std::map<long, std::pair<double, size_t>> best;
  for (size_t i = 0; i < in.size(); ++i) {
    const double v = eval_expr(pareto->expr, in[i]);
    // The first solution of a cell enters directly and only a strictly better one replaces it, so
    // ties go to the earlier.
    auto [at, fresh] = best.try_emplace(cell[i], v, i);
    if (!fresh && better(v, at->second.first, pareto->larger)) at->second = {v, i};
  }
  // Marking the winners by index lets the output keep the input order instead of the cell order.
  std::vector<bool> kept(in.size(), false);
  for (const auto &entry : best) kept[entry.second.second] = true;
  std::vector<ES_SOLUTION *> out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (kept[i])
      out.push_back(in[i]);
    else
      recycle(es, in[i]);
  }
  return out;
}

// The best `count` solutions by an expression; the rest are recycled.
void cut(ESOLVE *es, std::vector<ES_SOLUTION *> *list, ES_EXPR *expr, int larger, int count) {
  std::vector<std::pair<double, ES_SOLUTION *>> keyed;
  for (ES_SOLUTION *s : *list) keyed.emplace_back(eval_expr(expr, s), s);
  // Being stable, the sort leaves equal solutions in their former order. The list comes out best
  // first even when nothing is cut.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [larger](const auto &a, const auto &b) { return better(a.first, b.first, larger); });
  list->clear();
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (static_cast<int>(i) < count)
      list->push_back(keyed[i].second);
    else
      recycle(es, keyed[i].second);
  }
}

// False when a statement rejects the solution.
bool run_option(ES_OPT *opt, ES_SOLUTION *s) {
  // Statements run in list order because a definition stores a value that later ones may read.
  for (ES_EXPR *st = opt->statements; st; st = st->next) {
    int rejected = 0;
    const float v = eval_expr(st, s, &rejected);
    // Rejection comes from a failed table lookup or from a conditional statement that is not
    // positive, so 0 rejects too. The form !(v > 0) also rejects NaN, which v <= 0 would let
    // through.
    if (rejected || (st->op == ES_STATEMENT && st->condition && !(v > 0))) return false;
  }
  return true;
}

// Tries each option on each previous solution, so 3 solutions and 4 options make up to 12
// proposals. Only solutions made for this block are recycled here, as those of earlier blocks may
// be reached through prev.
std::vector<ES_SOLUTION *> solve_block(ESOLVE *es, ES_BLOCK *block, const std::vector<ES_SOLUTION *> &previous) {
  printf("Solving block %d:%s\n", block->id, block->name);
  std::vector<KeepHeap> heaps;
  std::vector<ES_PARETO *> unbounded;
  for (ES_FILTER *f = block->filters; f; f = f->next) {
    if (f->keep) heaps.push_back(KeepHeap{f->keep, {}});
    if (f->pareto) unbounded.push_back(f->pareto);
  }
  std::vector<ES_SOLUTION *> list;
  int proposed = 0;
  for (ES_SOLUTION *prev : previous) {
    for (ES_OPT *opt = block->opts; opt; opt = opt->next) {
      ES_SOLUTION *s = es_get_solution(es);
      s->block = block;
      s->opt = opt;
      s->prev = prev;
      // Variables start from their declared initial values for each proposal, before the option's
      // statements change them.
      std::copy(block->var_init, block->var_init + block->numvars, s->values);
      if (!run_option(opt, s)) {
        recycle(es, s);
        continue;
      }
      ++proposed;
      if (heaps.empty()) {
        list.push_back(s);
        continue;
      }
      // All heaps see the solution, and it survives when at least one takes it.
      for (KeepHeap &h : heaps) h.offer(es, s);
      if (!s->held) recycle(es, s);
    }
  }
  if (!heaps.empty()) {
    for (KeepHeap &h : heaps)
      for (auto &item : h.items)
        if (item.second->held > 0) {
          // The mark -1 keeps a solution held by two heaps from being listed twice; the counts are
          // cleared after the sort.
          item.second->held = -1;  // listed once
          list.push_back(item.second);
        }
    // Heap order says nothing useful, so the creation order is restored through seq.
    std::sort(list.begin(), list.end(), [](const ES_SOLUTION *a, const ES_SOLUTION *b) { return a->seq < b->seq; });
    for (ES_SOLUTION *s : list) s->held = 0;
  }
  printf("  Proposed solutions %d\n", proposed);
  // The filter list has the newest in front, so binning happens only if the filter added last is a
  // Pareto one. Otherwise each Pareto filter merely limits the list to its 10000 best by
  // expression.
  if (block->filters && block->filters->pareto)
    list = pareto_filter(es, block->filters->pareto, list);
  else
    for (ES_PARETO *p : unbounded) cut(es, &list, p->expr, p->larger, 10000);
  printf("  Keep %d solutions\n", static_cast<int>(list.size()));
  block->solutions = nullptr;
  block->numsolutions = static_cast<int>(list.size());
  // Linking from the back gives the next chain the same order as the list.
  for (size_t i = list.size(); i-- > 0;) {
    list[i]->next = block->solutions;
    block->solutions = list[i];
  }
  for (ES_GRAPH *g = block->graphs; g; g = g->next) es_graphic_solutions(es, block, g);
  return list;
}

}  // namespace

ESOLVE *es_init() {
  // The braces zero every member that has no initializer of its own, so the lists start empty.
  ESOLVE *es = new ESOLVE{};
  es->store = new ES_STORE;
  return es;
}

// Everything built through es goes at once, including solutions and strings that callers still
// point to.
void es_free(ESOLVE *es) {
  if (!es) return;
  delete es->store;
  delete es;
}

ES_BLOCK *es_new_block(ESOLVE *es, const char *name) {
  ES_BLOCK *b = keep(es->store->blocks);
  b->name = es_mk_string(es, name ? name : "");
  b->id = es->next_id++;
  if (es->last_block)
    es->last_block->next = b;
  else
    es->blocks = b;
  es->last_block = es->block = b;
  // Clearing the option keeps new statements from landing in the previous block's last option.
  es->opt = nullptr;
  es->last = nullptr;
  return b;
}

int es_new_var(ESOLVE *es, float initial, const char *name) {
  ES_BLOCK *b = es->block;
  if (!b) return -1;
  // Capacity grows 1, 2, 4 and so on. The outgrown arrays stay in the store until es_free.
  if (b->numvars == b->capvars) {
    const int cap = b->capvars ? 2 * b->capvars : 1;
    char **names = array(es->store->names, cap);
    float *init = es_new_fl(es, cap);
    std::copy(b->var_names, b->var_names + b->numvars, names);
    std::copy(b->var_init, b->var_init + b->numvars, init);
    b->var_names = names, b->var_init = init, b->capvars = cap;
  }
  b->var_names[b->numvars] = es_mk_string(es, name ? name : "");
  b->var_init[b->numvars] = initial;
  // The widest block sets the array size for all solutions, so that a recycled one can serve
  // another block.
  es->maxvars = std::max(es->maxvars, b->numvars + 1);
  return b->numvars++;
}

ES_OPT *es_new_opt(ESOLVE *es, const char *name, ES_EXPR *statements) {
  if (!es->block) return nullptr;
  ES_OPT *o = keep(es->store->opts);
  o->name = es_mk_string(es, name ? name : "");
  o->statements = statements;
  // Options go to the end of the list because solve_block tries them in that order.
  ES_OPT **link = &es->block->opts;
  while (*link) link = &(*link)->next;
  *link = o;
  es->opt = o;
  // The given statements may already be a chain; later ones must follow its tail.
  es->last = statements;
  while (es->last && es->last->next) es->last = es->last->next;
  return o;
}

// Only a variable of the current block can be defined. An unknown name sets failed, which makes
// es_solve return null.
ES_EXPR *_es_new_def(ESOLVE *es, const char *var, ES_EXPR *expr, int do_append) {
  const int index = var_index(es->block, var);
  if (index < 0) {
    printf("Did not find variable %s for the block\n", var ? var : "");
    es->failed = 1;
    return nullptr;
  }
  ES_EXPR *e = new_expr(es, ES_DEF);
  e->block = es->block->id;
  e->var = index;
  e->right = expr;
  return append(es, e, do_append);
}
ES_EXPR *es_new_def(ESOLVE *es, const char *var, ES_EXPR *expr) { return _es_new_def(es, var, expr, 1); }

// Pass do_append as 0 for a node meant to sit inside another. Each branch is a single node:
// eval_expr does not follow its next link.
ES_EXPR *_es_new_if(ESOLVE *es, ES_EXPR *condition, ES_EXPR *then, ES_EXPR *otherwise, int do_append) {
  ES_EXPR *e = new_expr(es, ES_IF);
  e->left = condition, e->right = then, e->third = otherwise;
  return append(es, e, do_append);
}
ES_EXPR *es_new_if(ESOLVE *es, ES_EXPR *condition, ES_EXPR *then, ES_EXPR *otherwise) {
  return _es_new_if(es, condition, then, otherwise, 1);
}

// A nonzero condition turns the expression into a test that run_option applies; otherwise the
// value is ignored.
ES_EXPR *_es_new_statement(ESOLVE *es, ES_EXPR *expr, int condition, int do_append) {
  ES_EXPR *e = new_expr(es, ES_STATEMENT);
  e->left = expr;
  e->condition = condition;
  return append(es, e, do_append);
}
ES_EXPR *es_new_statement(ESOLVE *es, ES_EXPR *expr, int condition) {
  return _es_new_statement(es, expr, condition, 1);
}

// Starts a separate hand-built list whose head can go to es_new_opt. Its statements should be made
// with do_append 0, since both kinds of list use the same next link.
ES_EXPR *es_first_statement(ESOLVE *es, ES_EXPR *statement) {
  es->hand_first = es->hand_last = statement;
  return statement;
}

ES_EXPR *es_append_statement(ESOLVE *es, ES_EXPR *statement) {
  if (!es->hand_first) return es_first_statement(es, statement);
  if (statement) {
    es->hand_last->next = statement;
    es->hand_last = statement;
  }
  return es->hand_first;
}

// Callers have checked that a block exists. Inserting in front matters: solve_block looks at the
// first filter to choose its Pareto method.
static ES_FILTER *new_filter(ESOLVE *es) {
  ES_FILTER *f = keep(es->store->filters);
  f->next = es->block->filters;
  es->block->filters = f;
  return f;
}

ES_KEEP *es_new_keep(ESOLVE *es, int count, ES_EXPR *expr, int larger) {
  if (!es->block) return nullptr;
  ES_KEEP *k = keep(es->store->keeps);
  k->count = count, k->expr = expr, k->larger = larger;
  new_filter(es)->keep = k;
  return k;
}

ES_PARDIM *es_new_par(ESOLVE *es, int bins, ES_EXPR *expr, ES_PARDIM *next) {
  ES_PARDIM *d = keep(es->store->dims);
  d->bins = bins, d->expr = expr, d->next = next;
  return d;
}

ES_PARETO *es_new_pareto(ESOLVE *es, ES_PARDIM *dims, ES_EXPR *expr, int larger) {
  if (!es->block) return nullptr;
  ES_PARETO *p = keep(es->store->paretos);
  p->dims = dims, p->expr = expr, p->larger = larger;
  new_filter(es)->pareto = p;
  return p;
}

ES_GRAPHS es_init_graphs() { return ES_GRAPHS{60, 160, 300, 200, 390, 160, 200, 200, 60, 3, 0, 1, "esolve.eps"}; }

// Both variables must belong to the current block. A missing one sets failed and so blocks the
// solve as well.
ES_GRAPH *es_new_graph(ESOLVE *es, const char *xvar, const char *yvar, const ES_GRAPHS *layout) {
  if (!es->block) return nullptr;
  const int x = var_index(es->block, xvar), y = var_index(es->block, yvar);
  if (x < 0 || y < 0) {
    printf("Could not find variable %s\n", x < 0 ? (xvar ? xvar : "") : (yvar ? yvar : ""));
    es->failed = 1;
    return nullptr;
  }
  printf("Graph uses vars %d and %d\n", x, y);
  ES_GRAPH *g = keep(es->store->graphs);
  g->xvar = x, g->yvar = y;
  g->layout = layout ? *layout : es_init_graphs();
  g->next = es->block->graphs;
  es->block->graphs = g;
  return g;
}

// Replaces the whole list but leaves the current option alone, so later statements still go to the
// option made last.
void es_fix_opt(ESOLVE *es, ES_OPT *opts) {
  if (es->block) es->block->opts = opts;
}
void es_fix_graph(ESOLVE *es, ES_GRAPH *graphs) {
  if (es->block) es->block->graphs = graphs;
}

// A name that is not found is reported without setting failed; the returned node stays unbound and
// evaluates to 0.
ES_EXPR *es_mk_expr_vn(ESOLVE *es, const char *block, const char *var) {
  ES_EXPR *e = new_expr(es, ES_VAR);
  const ES_BLOCK *b = find_block(es, block);
  const int index = var_index(b, var);
  if (!b || index < 0) {
    printf("Could not find block/variable %s.%s\n", block ? block : "", var ? var : "");
    printf("e->data bn vn = %d %d\n", b ? b->id : -1, index);
    return e;
  }
  e->block = b->id;
  e->var = index;
  return e;
}

ES_EXPR *es_mk_expr_f(ESOLVE *es, float value) {
  ES_EXPR *e = new_expr(es, ES_CONST);
  e->value = value;
  return e;
}
ES_EXPR *es_mk_expr_i(ESOLVE *es, int value) { return es_mk_expr_f(es, static_cast<float>(value)); }

ES_EXPR *es_mk_expr_op(ESOLVE *es, int op, ES_EXPR *left, ES_EXPR *right) {
  ES_EXPR *e = new_expr(es, op);
  e->left = left, e->right = right;
  return e;
}

// The table is looked up now rather than during evaluation, so it has to be registered first.
// Among equal names the latest wins, as tables are added in front.
ES_EXPR *es_mk_expr_lookup(ESOLVE *es, const char *table, ES_EXPR *args) {
  ES_TABLE *t = es->tables;
  while (t && (!table || strcmp(t->name, table))) t = t->next;
  if (!t) {
    printf("NO TABLE %s!\n", table ? table : "");
    es->failed = 1;
    return nullptr;
  }
  ES_EXPR *e = new_expr(es, ES_LOOKUP);
  e->table = t;
  e->right = args;
  return e;
}

// Builds a list from its tail, as in a list of a before the list of b. It overwrites the next
// link, so a node can be in one list only.
ES_EXPR *es_make_exprlist(ES_EXPR *expr, ES_EXPR *next) {
  if (expr) expr->next = next;
  return expr;
}

char *es_mk_string(ESOLVE *es, const char *text) {
  const size_t n = text ? strlen(text) : 0;
  es->store->strings.push_back(std::make_unique<char[]>(n + 1));
  char *copy = es->store->strings.back().get();
  if (n) memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

float *es_new_fl(ESOLVE *es, int count) { return array(es->store->floats, count); }

// Copies all input, so the caller may free its arrays. Breakpoints must ascend, and values run
// with the last dimension fastest: with counts 2 and 3, entry (1, 2) is at 1 * 3 + 2 = 5.
ES_TABLE *es_tab_register(ESOLVE *es, const char *name, int dims, const int *counts, const float *const *breaks,
                          const float *values) {
  ES_TABLE *t = keep(es->store->tables);
  t->name = es_mk_string(es, name);
  t->dims = dims;
  t->counts = array(es->store->ints, dims);
  t->breaks = array(es->store->rows, dims);
  long size = 1;
  for (int d = 0; d < dims; ++d) {
    t->counts[d] = counts[d];
    t->breaks[d] = es_new_fl(es, counts[d]);
    std::copy(breaks[d], breaks[d] + counts[d], t->breaks[d]);
    size *= counts[d];
  }
  t->values = es_new_fl(es, static_cast<int>(size));
  std::copy(values, values + size, t->values);
  t->next = es->tables;
  es->tables = t;
  return t;
}

void es_new_table() {}

ES_SOLUTION *es_get_solution(ESOLVE *es) {
  ES_SOLUTION *s;
  auto &free_list = es->store->free_list;
  if (!free_list.empty()) {
    s = free_list.back();
    free_list.pop_back();
  } else {
    s = keep(es->store->solutions);
    s->values = es_new_fl(es, es->maxvars);
  }
  // The array is kept aside while the other fields are reset, or a reused solution would lose it.
  float *values = s->values;
  *s = ES_SOLUTION{};
  s->values = values;
  std::fill(values, values + std::max(es->maxvars, 1), 0.0f);
  // A reused solution gets a fresh number too, so seq reflects the order of proposals.
  s->seq = ++es->sequence;
  return s;
}

// Returns the last block's solutions linked by next, or null when building failed or nothing
// survived.
ES_SOLUTION *es_solve(ESOLVE *es) {
  if (es->failed) return nullptr;
  // The single null entry stands for an empty chain, so each option of the first block is tried
  // once.
  std::vector<ES_SOLUTION *> previous{nullptr};
  ES_SOLUTION *last = nullptr;
  for (ES_BLOCK *b = es->blocks; b; b = b->next) {
    previous = solve_block(es, b, previous);
    last = b->solutions;
  }
  return last;
}

// The missing flag tells a variable that was not found from one whose value is 0.
float es_get_solution_var(ES_SOLUTION *solution, ES_BLOCK *block, const char *name, int *missing) {
  const int index = var_index(block, name);
  ES_SOLUTION *s = block ? on_chain(solution, block->id) : nullptr;
  if (index < 0 || !s) {
    if (missing) *missing = 1;
    return 0;
  }
  if (missing) *missing = 0;
  return s->values[index];
}

// Follows only the chain of the given solution, not its siblings. -1 stands for not found and
// cannot be told from a stored -1.
float es_query(ES_SOLUTION *solutions, const char *block, const char *var) {
  for (ES_SOLUTION *s = solutions; s && block; s = s->prev) {
    if (!s->block || strcmp(s->block->name, block)) continue;
    const int index = var_index(s->block, var);
    return index < 0 ? -1 : s->values[index];
  }
  return -1;
}

void es_print_solution(ES_SOLUTION *solution, FILE *stream) {
  fprintf(stream, "SOLUTION:\n");
  std::vector<ES_SOLUTION *> chain;
  for (ES_SOLUTION *s = solution; s; s = s->prev) chain.push_back(s);
  // prev leads from the last block to the first, so the chain is printed backwards to show the
  // blocks in solving order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ES_SOLUTION *s = *it;
    fprintf(stream, "  %s:%s\t", s->block->name, s->opt ? s->opt->name : "");
    for (int i = 0; i < s->block->numvars; ++i) fprintf(stream, " %6s:%7.4e ", s->block->var_names[i], s->values[i]);
    fprintf(stream, "\n");
  }
}

void es_print_solutions(ES_SOLUTION *solutions, FILE *stream) {
  for (ES_SOLUTION *s = solutions; s; s = s->next) es_print_solution(s, stream);
}

float tab_interpolate(float low, float high, float lowbreak, float highbreak, float arg) {
  // An argument exactly on a breakpoint has both ends equal; returning here avoids 0 / 0.
  // Otherwise, values 10 and 20 at breaks 1 and 3 give 17.5 for 2.5.
  if (highbreak == lowbreak) return low;
  return low + (high - low) * (arg - lowbreak) / (highbreak - lowbreak);
}

// Does not extrapolate: an argument outside its breakpoints, or too few arguments, sets rejected.
// Surplus arguments are ignored.
float eval_lookup(ES_TABLE *table, int count, const float *args, int *rejected) {
  if (!table || count < table->dims) {
    if (rejected) *rejected = 1;
    return 0;
  }
  const int dims = table->dims;
  std::vector<int> lo(dims), hi(dims);
  for (int d = 0; d < dims; ++d) {
    const float *b = table->breaks[d];
    const int n = table->counts[d];
    if (n < 1 || args[d] < b[0] || args[d] > b[n - 1]) {
      if (rejected) *rejected = 1;
      // The dimension is parked at index 0 and the loop goes on, so a number is still returned;
      // callers must go by rejected.
      lo[d] = hi[d] = 0;
      continue;
    }
    // With breaks 1, 2 and 4, argument 3 gives lo 1 and hi 2, while argument 2 sits on a
    // breakpoint and gives 1 for both.
    int k = static_cast<int>(std::upper_bound(b, b + n, args[d]) - b) - 1;  // last breakpoint not above
    lo[d] = k;
    hi[d] = b[k] == args[d] || k + 1 >= n ? k : k + 1;
  }
  // Interpolate the 2^dims corners dimension by dimension, the last fastest.
  std::vector<float> corner(size_t{1} << dims);
  for (size_t c = 0; c < corner.size(); ++c) {
    long at = 0;
    // The highest bit of c belongs to dimension 0. With two dimensions, c = 1 takes lo in the
    // first and hi in the second.
    for (int d = 0; d < dims; ++d) at = at * table->counts[d] + ((c >> (dims - 1 - d)) & 1 ? hi[d] : lo[d]);
    corner[c] = table->values[at];
  }
  // Has to go from the last dimension to the first, because neighbours 2c and 2c + 1 differ only
  // in the lowest bit. Each pass halves the corners, 4 to 2 to 1.
  for (int d = dims - 1; d >= 0; --d) {
    // Dimension d is now the lowest bit of the corner index.
    std::vector<float> next(corner.size() / 2);
    for (size_t c = 0; c < next.size(); ++c)
      next[c] = tab_interpolate(corner[2 * c], corner[2 * c + 1], table->breaks[d][lo[d]], table->breaks[d][hi[d]],
                                args[d]);
    corner.swap(next);
  }
  return corner[0];
}

// Evaluates recursively, with a null node as 0 and comparisons as 1 or 0. Lookups anywhere below
// may set rejected, which is never cleared here, so the caller must start it at 0.
float eval_expr(ES_EXPR *e, ES_SOLUTION *s, int *rejected) {
  if (!e) return 0;
  switch (e->op) {
    case ES_ADD: return eval_expr(e->left, s, rejected) + eval_expr(e->right, s, rejected);
    case ES_SUB: return eval_expr(e->left, s, rejected) - eval_expr(e->right, s, rejected);
    case ES_MUL: return eval_expr(e->left, s, rejected) * eval_expr(e->right, s, rejected);
    case ES_DIV: return eval_expr(e->left, s, rejected) / eval_expr(e->right, s, rejected);
    case ES_MOD: {
      const float l = eval_expr(e->left, s, rejected), r = eval_expr(e->right, s, rejected);
      // Operands are truncated toward zero and the sign follows the dividend: -7.5 and 2 give -1.
      const long a = static_cast<long>(l), b = static_cast<long>(r);
      return b ? static_cast<float>(a % b) : 0.0f;  // no trap on a zero divisor
    }
    case ES_GT: return eval_expr(e->left, s, rejected) > eval_expr(e->right, s, rejected);
    case ES_LT: return eval_expr(e->left, s, rejected) < eval_expr(e->right, s, rejected);
    case ES_GE: return eval_expr(e->left, s, rejected) >= eval_expr(e->right, s, rejected);
    case ES_LE: return eval_expr(e->left, s, rejected) <= eval_expr(e->right, s, rejected);
    case ES_EQ: return eval_expr(e->left, s, rejected) == eval_expr(e->right, s, rejected);
    case ES_NE: return eval_expr(e->left, s, rejected) != eval_expr(e->right, s, rejected);
    case ES_MAX: return std::max(eval_expr(e->left, s, rejected), eval_expr(e->right, s, rejected));
    case ES_MIN: return std::min(eval_expr(e->left, s, rejected), eval_expr(e->right, s, rejected));
    case ES_VAR: {
      if (e->block < 0 || e->var < 0) return 0;
      // The variable may belong to this block or an earlier one; a block that is not on the chain
      // reads as 0.
      ES_SOLUTION *own = on_chain(s, e->block);
      return own && e->var < own->block->numvars ? own->values[e->var] : 0;
    }
    case ES_CONST: return e->value;
    case ES_MINUS_ONE: return -1;
    case ES_DEF: {
      const float v = eval_expr(e->right, s, rejected);
      // Evaluation has a side effect here: the value is stored in the solution for later
      // statements, and also returned.
      if (ES_SOLUTION *own = on_chain(s, e->block)) own->values[e->var] = v;
      return v;
    }
    case ES_IF: {
      const float c = eval_expr(e->left, s, rejected);
      if (c != 0) return eval_expr(e->right, s, rejected);
      // Without an else branch the result is the condition's own 0, which a conditional statement
      // around it treats as a rejection.
      return e->third ? eval_expr(e->third, s, rejected) : c;
    }
    case ES_LOOKUP: {
      std::vector<float> args;
      // Arguments are matched to the table's dimensions by their position in the list.
      for (ES_EXPR *a = e->right; a; a = a->next) args.push_back(eval_expr(a, s, rejected));
      return eval_lookup(e->table, static_cast<int>(args.size()), args.data(), rejected);
    }
    case ES_STATEMENT: return eval_expr(e->left, s, rejected);
  }
  return 0;
}

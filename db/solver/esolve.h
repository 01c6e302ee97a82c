// The expression solver: explores a design space block by block.  Every
// block offers options; an option's statements define the block's variables
// from expressions over this and earlier blocks' variables, and conditions
// reject combinations.  Keep filters (bounded heaps) and Pareto filters
// (bins over some dimensions) bound the partial solutions carried from one
// block to the next.  Values are single-precision floats.  The solver
// prints to standard output.
//
// Construction errors (an unknown variable in a definition, an unknown
// graph variable, an unknown table) are reported and mark the solver as
// failed: the builder returns null and es_solve answers no solutions.
#pragma once
#include <cstdio>

// Expression operators.
enum {
  ES_ADD = 0,
  ES_SUB = 1,  // left - right
  ES_MUL = 2,
  ES_DIV = 3,  // left / right
  ES_MOD = 4,  // of the operands converted to integers
  ES_GT = 5,
  ES_LT = 6,
  ES_GE = 7,
  ES_LE = 8,
  ES_EQ = 9,
  ES_NE = 10,
  ES_MAX = 11,
  ES_MIN = 12,
  ES_VAR = 13,
  ES_CONST = 14,
  ES_MINUS_ONE = 15,
  ES_DEF = 16,
  ES_IF = 17,
  ES_LOOKUP = 18,
  ES_STATEMENT = 19,
};

struct ES_BLOCK;
struct ES_TABLE;

struct ES_EXPR {
  int op;
  ES_EXPR *left, *right;  // operands; a lookup's argument list in right
  ES_EXPR *third;         // the else branch of an if
  ES_EXPR *next;          // next statement, next argument of a list
  float value;            // a constant
  int block, var;         // a variable: block id and variable index (-1 unresolved)
  ES_TABLE *table;        // a lookup
  int condition;          // a statement that rejects when not positive
};

struct ES_OPT {
  char *name;
  ES_EXPR *statements;
  ES_OPT *next;
};

struct ES_SOLUTION {
  float *values;        // one per variable slot
  ES_BLOCK *block;
  ES_OPT *opt;
  ES_SOLUTION *prev;    // the solution of the previous block it extends
  ES_SOLUTION *next;    // in a list of solutions
  int seq;
  int held;             // keep heaps holding it
};

struct ES_KEEP {
  int count;
  ES_EXPR *expr;
  int larger;  // larger values are better
  ES_KEEP *next;
};

struct ES_PARDIM {
  int bins;
  ES_EXPR *expr;
  ES_PARDIM *next;
};

struct ES_PARETO {
  ES_PARDIM *dims;
  ES_EXPR *expr;
  int larger;
  ES_PARETO *next;
};

// A filter of a block: a keep filter or a Pareto filter (newest first).
struct ES_FILTER {
  ES_KEEP *keep;
  ES_PARETO *pareto;
  ES_FILTER *next;
};

// The page layout of the solution plots.
struct ES_GRAPHS {
  int chain_x, chain_y, chain_w, chain_h;  // the block chain
  int plot_x, plot_y, plot_w, plot_h;      // the scatter frame
  int margin, dot;
  int xvar, yvar;
  const char *file;
};

struct ES_GRAPH {
  int xvar, yvar;  // variable indices of the block
  ES_GRAPHS layout;
  ES_GRAPH *next;
};

struct ES_BLOCK {
  char *name;
  int id;
  char **var_names;
  float *var_init;
  int numvars, capvars;
  ES_OPT *opts;
  ES_FILTER *filters;
  ES_GRAPH *graphs;
  ES_SOLUTION *solutions;  // kept
  int numsolutions;
  ES_BLOCK *next;
};

// A lookup table: per dimension sorted breakpoints, values row-major.
struct ES_TABLE {
  char *name;
  int dims;
  int *counts;
  float **breaks;
  float *values;
  ES_TABLE *next;
};

struct ESOLVE {
  ES_BLOCK *blocks, *last_block;
  ES_BLOCK *block;      // current
  ES_OPT *opt;          // current
  ES_EXPR *last;        // last statement of the current option
  ES_TABLE *tables;
  int maxvars;
  int next_id;
  int failed;           // a construction error was reported
  int sequence;
  ES_EXPR *hand_first, *hand_last;  // the statement list built by hand
  struct ES_STORE *store;           // nodes, names and solution records
};

ESOLVE *es_init();
void es_free(ESOLVE *es);

ES_BLOCK *es_new_block(ESOLVE *es, const char *name);
int es_new_var(ESOLVE *es, float initial, const char *name);  // the variable's index
ES_OPT *es_new_opt(ESOLVE *es, const char *name, ES_EXPR *statements);
ES_EXPR *es_new_def(ESOLVE *es, const char *var, ES_EXPR *expr);
ES_EXPR *_es_new_def(ESOLVE *es, const char *var, ES_EXPR *expr, int append);
ES_EXPR *es_new_if(ESOLVE *es, ES_EXPR *condition, ES_EXPR *then, ES_EXPR *otherwise);
ES_EXPR *_es_new_if(ESOLVE *es, ES_EXPR *condition, ES_EXPR *then, ES_EXPR *otherwise, int append);
ES_EXPR *es_new_statement(ESOLVE *es, ES_EXPR *expr, int condition);
ES_EXPR *_es_new_statement(ESOLVE *es, ES_EXPR *expr, int condition, int append);
ES_EXPR *es_first_statement(ESOLVE *es, ES_EXPR *statement);
ES_EXPR *es_append_statement(ESOLVE *es, ES_EXPR *statement);
ES_KEEP *es_new_keep(ESOLVE *es, int count, ES_EXPR *expr, int larger);
ES_PARDIM *es_new_par(ESOLVE *es, int bins, ES_EXPR *expr, ES_PARDIM *next);
ES_PARETO *es_new_pareto(ESOLVE *es, ES_PARDIM *dims, ES_EXPR *expr, int larger);
ES_GRAPHS es_init_graphs();
ES_GRAPH *es_new_graph(ESOLVE *es, const char *xvar, const char *yvar, const ES_GRAPHS *layout);
void es_fix_opt(ESOLVE *es, ES_OPT *opts);
void es_fix_graph(ESOLVE *es, ES_GRAPH *graphs);

ES_EXPR *es_mk_expr_vn(ESOLVE *es, const char *block, const char *var);  // block "this": the current one
ES_EXPR *es_mk_expr_f(ESOLVE *es, float value);
ES_EXPR *es_mk_expr_i(ESOLVE *es, int value);
ES_EXPR *es_mk_expr_op(ESOLVE *es, int op, ES_EXPR *left, ES_EXPR *right);
ES_EXPR *es_mk_expr_lookup(ESOLVE *es, const char *table, ES_EXPR *args);
ES_EXPR *es_make_exprlist(ES_EXPR *expr, ES_EXPR *next);
char *es_mk_string(ESOLVE *es, const char *text);  // a copy freed with the solver
float *es_new_fl(ESOLVE *es, int count);           // a zeroed float vector freed with the solver
// A table of dims dimensions; counts[d] breakpoints per dimension, values
// row-major (the last dimension fastest).  The solver takes a copy.
ES_TABLE *es_tab_register(ESOLVE *es, const char *name, int dims, const int *counts,
                          const float *const *breaks, const float *values);
void es_new_table();

// Solves block by block; answers the kept solutions of the last block (also
// left in its block), null when none.
ES_SOLUTION *es_solve(ESOLVE *es);
ES_SOLUTION *es_get_solution(ESOLVE *es);
float es_get_solution_var(ES_SOLUTION *solution, ES_BLOCK *block, const char *name, int *missing);
float es_query(ES_SOLUTION *solutions, const char *block, const char *var);
void es_print_solution(ES_SOLUTION *solution, FILE *stream = stdout);
void es_print_solutions(ES_SOLUTION *solutions, FILE *stream = stdout);
// Draws the block's kept solutions as an Encapsulated PostScript page.
// 0 when written.
int es_graphic_solutions(ESOLVE *es, ES_BLOCK *block, ES_GRAPH *graph);

// Evaluation.  *rejected (optional) is set when a lookup runs off its table.
float eval_expr(ES_EXPR *expr, ES_SOLUTION *solution, int *rejected = nullptr);
float eval_lookup(ES_TABLE *table, int count, const float *args, int *rejected);
float tab_interpolate(float low, float high, float lowbreak, float highbreak, float arg);

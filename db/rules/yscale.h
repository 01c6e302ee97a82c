// Units: lengths in the database are internal units (integral values held in
// doubles); files and users speak user units (for example microns).  One
// process-wide scale (internal units per user unit) converts both ways; it is
// set by the RULES section's SCALE statement or its manufacturing grid.  This
// unit also holds the writers' number forms, grid snapping, the comparison
// epsilon, the electrical scale factors and the timing corner.
#pragma once
#include <cstdio>
#include <initializer_list>

// Electrical factors of the technology (SCALE RESISTANCE / CAPACITANCE /
// DELAY / PRECISION).  Yrules_init sets them to 1.0 (precision -1.0); the end
// of the rules derives the normalising values.
extern double Yscale_resG;
extern double Yscale_capG;
extern double Yscale_delayG;
extern double Yscale_precisionG;
extern double Yscale_norm_resG;
extern double Yscale_norm_capG;
// Kept here for the timing code: the input slew and the output precision
// (0 or less while unset).
extern double Yscale_slewinG;
extern double Yscale_precision_outputG;

// A shape in internal units.  Kinds: 0 rectangle (d[0], d[1])-(d[2], d[3]);
// 1 trapezoid with horizontal parallel sides; 2 trapezoid with vertical
// parallel sides; 5 circle (centre d[0], d[1], radius d[2]); 6 polygon, which
// holds 1-based x and y vectors and a point count instead.
struct ShapeRecord {
  union {
    double d[6];
    struct {
      double *x;  // 1-based
      double *y;  // 1-based
      int count;
    } poly;
  };
  short kind;
};
enum {
  YSHAPE_RECT = 0,
  YSHAPE_TRAP = 1,
  YSHAPE_RTRAP = 2,
  YSHAPE_CIRCLE = 5,
  YSHAPE_POLYGON = 6,
};

// Flags of the number writers.
enum {
  YSCALE_BLANK_BEFORE = 2,
  YSCALE_BLANK_AFTER = 4,
  YSCALE_NEWLINE = 8,
};

// Flags of Yscale_obj_format: internal values without the kind prefix.
enum {
  YSCALE_OBJ_INTEGER = 1,  // "%.0f"
  YSCALE_OBJ_FIXED = 2,    // "%.2f"
};

// Conversion in.  Yscale_in answers x * scale as an integral value; with the
// range check on it is clamped to the 32-bit range (with a message).
double Yscale_in(double x);
double Yscale_area_in(double x);  // x * scale * scale, unrounded

// Scale, print power and modifier.
double Yscale_get();
int Yscale_power();
// x >= 0 sets the scale to x * modifier; a negative power derives it from the scale.
void Yscale_set(double x, int power);
int Yscale_determine_power(double x);
double Yscale_modifier(double x);  // positive x sets it; answers it
int Yscale_error_check(int flag);  // sets the range check, answers it

// Message context of the range check: a line function and a file name
// (null, null removes them).
typedef int (*YSCALE_LINEFUNC)();
void Yscale_line_func(YSCALE_LINEFUNC func, const char *filename);

// Manufacturing grid.  The decimal count of a grid text: -1 without a
// decimal point, -2 when the grid is invalid; *inverse gets 1/grid (0 when
// invalid).
int _Yscale_manufacturing_grid(const char *text, double *inverse);
// Null answers the stored grid text (null when none); a text sets the grid
// (and with it the scale and power) and answers the stored copy, or null
// when it is invalid.
const char *Yscale_manufacturing_grid(const char *text);
// The grid in internal units; without a grid scale / modifier when flag is
// set, else 1.0.
double Yscale_mgrid_value(int flag);
// Mode 1 rounds up, 2 down, 3 to the nearest grid multiple; others answer x.
double Yscale_round_to_mgrid(double x, int mode);
// 1 when x is integral within 0.01 (out gets the nearest integer, or the
// nearer 32-bit bound and 0 for values outside that range).
int Yscale_integer(double x, int *out);
// A number as an int for a count or a code read from a file: NaN gives 0 and
// values beyond the int range the nearer bound (converting them is undefined).
int Yscale_to_int(double x);

// Conversion out: internal units printed in user units.  Yscale_out_fp
// answers 0 when it printed the integer form, else 1.  The buffers must hold
// the longest form ("%4.6e" of a large value plus blanks): 64 bytes do.
int Yscale_out_fp(FILE *stream, double x, int flags);
char *Yscale_out_string(char *buffer, double x, int flags);
// Several lengths separated by single blanks.
void Yscale_out_run(FILE *stream, std::initializer_list<double> values);
char *Yscale_out_area(char *buffer, double x, int flags);
// How many values printed so far fell outside the 32-bit integers (or were
// no number at all): a writer of integer formats compares the count before
// and after its write.
long Yscale_out_unfit_count();

// Epsilon, for making comparisons strict.
int Yscale_adjust_for_epsilon(int flag);  // 0 or more sets it; answers it
double Yscale_epsilon_modifier(double x); // positive x sets it; answers it
double Yscale_effective_epsilon();        // 100 * epsilon
double Yscale_remove_epsilon(double x);
// op 1: minus e when r >= y; 2: minus e when r > y; 3: plus e when r <= y;
// 4: plus e when r < y (r the value with the epsilon removed).
double Yscale_remove_epsilon_op(double x, double y, int op);

// The text of a shape, into the buffer, which is answered.
char *Yscale_obj_format(const ShapeRecord *object, char *buffer, int flags);

// The RULES section's SCALE <factor> <value> and TIME <corner> statements.
void Yrules_scale(const char *word, double value);
void Yrules_time(const char *word);
// A timing text "value" or "min:nom:max", read for the current corner.
double Yreadpar_time(const char *text);

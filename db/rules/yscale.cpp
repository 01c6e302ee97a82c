// Units, grids, number forms, epsilon and electrical factors.
#include "yscale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ymessage.h"
#include "yrules.h"
#include "ystring.h"

double Yscale_resG = 1.0;
double Yscale_capG = 1.0;
double Yscale_delayG = 1.0;
double Yscale_precisionG = -1.0;
double Yscale_norm_resG = 1.0;
double Yscale_norm_capG = 1.0;
double Yscale_slewinG = 0.0;
double Yscale_precision_outputG = 0.0;

namespace {

double scaleS = 1.0;
double modifierS = 1.0;
int powerS = 0;
int range_checkS = 0;
std::string gridS;
bool has_gridS = false;
double epsilonS = 1.0;
int adjust_epsilonS = 0;
YSCALE_LINEFUNC line_funcS = nullptr;
std::string line_fileS;
bool has_line_fileS = false;
int cornerS = 0;  // -1 min, 0 nom, 1 max
long unfitS = 0;  // values printed outside the 32-bit integers

constexpr double kIntMin = -2147483648.0;
constexpr double kIntMax = 2147483647.0;

// The one rounding rule of the units: the nearest integral value, halves
// rounded away from zero (so 2.5 -> 3, -2.5 -> -3).  It serves both where a
// value is brought to the nearest integer and where halves must go away from
// zero, so conversions do not depend on the floating-point rounding mode.
double nearest(double x) { return std::round(x); }

void range_context() {
  if (!line_funcS) return;
  int line = line_funcS();
  if (!line) return;
  if (has_line_fileS) Ymessage_print2(YMSG_ERROR, nullptr, "Filename:%s.\n", line_fileS.c_str());
  Ymessage_print2(YMSG_ERROR, nullptr, "Probable line:%d.\n", line);
}

// Half a unit of the last of `power` decimals; the power is that of the
// units, so the last one asked is kept.
double half_last_decimal(int power) {
  static int keptS = -1;
  static double halfS = 0;
  if (power != keptS) keptS = power, halfS = 0.5 * std::pow(10.0, -power);
  return halfS;
}

// printf's "%4.*f": std::to_chars writes the digits printf writes in the C
// locale, at a fraction of its cost (a query lists millions of these).
char *put_fixed(char *p, double b, int power) {
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, b, std::chars_format::fixed, power);
  if (error != std::errc()) return p + sprintf(p, "%4.*f", power, b);
  for (long pad = 4 - (end - digits); pad > 0; --pad) *p++ = ' ';
  memcpy(p, digits, end - digits);
  return p + (end - digits);
}

// The number form of a user value; power is the decimals of the fraction form.
// Answers 0 for the integer forms, 1 for the others.
int format_user(char *buffer, double b, int power, int flags) {
  char *p = buffer;
  if (flags & YSCALE_BLANK_BEFORE) *p++ = ' ';
  int other_form = 0;
  // Beyond the int range, or no number at all (nan): the exponent form.
  if (!(b > kIntMin && b < kIntMax)) {
    ++unfitS;
    p += sprintf(p, "%4.6e", b);
    other_form = 1;
  } else {
    double away = b < 0 ? b - 0.009999 : b + 0.009999;
    double n = std::trunc(away);
    // Within 0.001 of an integer, or with no decimals to show: the integer.
    // With three decimals or more the tolerance shrinks to half the last
    // decimal, so that a value such as 0.0005 is not printed as 0, nor 0.999
    // (one unit of the last decimal below 1) as 1.
    double tolerance = power >= 3 ? half_last_decimal(power) : 0.001;
    if (std::fabs(b - n) < tolerance || scaleS == 1.0 || power == 0) {
      p = std::to_chars(p, p + 16, static_cast<int>(nearest(b))).ptr;
    } else {
      p = put_fixed(p, b, power);
      other_form = 1;
    }
  }
  if (flags & YSCALE_BLANK_AFTER) *p++ = ' ';
  if (flags & YSCALE_NEWLINE) *p++ = '\n';
  *p = '\0';
  return other_form;
}

}  // namespace

// ---- Conversion in ---------------------------------------------------------

double Yscale_in(double x) {
  double v = x * scaleS;
  if (!range_checkS) return nearest(v);
  v = nearest(v);
  if (v < kIntMin) {
    Ymessage_print2(YMSG_ERROR, "Yscale_in", "data less than INT_MIN.\n");
    range_context();
    return kIntMin;
  }
  if (v > kIntMax) {
    Ymessage_print2(YMSG_ERROR, "Yscale_in", "data greater than INT_MAX.\n");
    range_context();
    return kIntMax;
  }
  return v;
}

double Yscale_area_in(double x) { return x * scaleS * scaleS; }

// ---- Scale settings ----------------------------------------------------------

double Yscale_get() { return scaleS; }
int Yscale_power() { return powerS; }

void Yscale_set(double x, int power) {
  if (x >= 0) scaleS = x * modifierS;
  powerS = power >= 0 ? power : Yscale_determine_power(scaleS);
}

int Yscale_determine_power(double x) {
  int n = 0;
  while (x > 1 && n < 8) {
    x /= 10;
    ++n;
  }
  return n;
}

double Yscale_modifier(double x) {
  if (x > 0) modifierS = x;
  return modifierS;
}

int Yscale_error_check(int flag) {
  range_checkS = flag;
  return range_checkS;
}

void Yscale_line_func(YSCALE_LINEFUNC func, const char *filename) {
  line_funcS = func;
  has_line_fileS = filename != nullptr;
  line_fileS = filename ? filename : "";
}

// ---- Manufacturing grid -------------------------------------------------------

int _Yscale_manufacturing_grid(const char *text, double *inverse) {
  *inverse = 0;
  if (!text || !*text) return -2;
  // Only a text that is wholly a number is a grid; a grid must be positive
  // (a negative one would turn every conversion round).
  char *end;
  double grid = strtod(text, &end);
  if (*end || !(grid >= 1e-5)) return -2;
  *inverse = 1 / grid;
  const char *point = strchr(text, '.');
  if (!point) return -1;
  int decimals = 0;
  int place = 0;
  const char *p = point + 1;
  for (; *p && *p != 'e' && *p != 'E'; ++p) {
    ++place;
    if (*p != '0') decimals = place;
  }
  if (*p) decimals += std::abs(atoi(p + 1));
  return decimals;
}

const char *Yscale_manufacturing_grid(const char *text) {
  if (!text) return has_gridS ? gridS.c_str() : nullptr;
  double inverse;
  int decimals = _Yscale_manufacturing_grid(text, &inverse);
  if (decimals == -2) {
    Ymessage_print2(YMSG_ERROR, "manufacturing_grid", "Too small or invalid manufacturing grid:%s\n", text);
    return nullptr;
  }
  double grid = 1 / inverse;
  if (adjust_epsilonS && inverse <= 0.01) {
    epsilonS = grid * 10 / 100;
    modifierS *= epsilonS;
  }
  Yscale_set(inverse, decimals);
  gridS = text;
  has_gridS = true;
  return gridS.c_str();
}

double Yscale_mgrid_value(int flag) {
  if (has_gridS) return Yscale_in(atof(gridS.c_str()));
  return flag ? scaleS / modifierS : 1.0;
}

double Yscale_round_to_mgrid(double x, int mode) {
  double g = Yscale_mgrid_value(1);
  double b = g * std::floor(x / g);
  switch (mode) {
    case 1: return x > b ? b + g : b;
    case 2: return b;
    case 3: return g * nearest(x / g);
    default: return x;
  }
}

int Yscale_integer(double x, int *out) {
  if (x <= kIntMin) {
    *out = static_cast<int>(kIntMin);
    return 0;
  }
  if (x >= kIntMax) {
    *out = static_cast<int>(kIntMax);
    return 0;
  }
  *out = static_cast<int>(nearest(x));
  return std::fabs(x - *out) <= 0.01;
}

// ---- Conversion out -------------------------------------------------------------

int Yscale_out_fp(FILE *stream, double x, int flags) {
  char buffer[64];
  int form = format_user(buffer, x / scaleS, powerS, flags);
  fputs(buffer, stream);
  return form;
}

void Yscale_out_run(FILE *stream, std::initializer_list<double> values) {
  int left = (int)values.size();
  for (double v : values) Yscale_out_fp(stream, v, --left ? YSCALE_BLANK_AFTER : 0);
}

char *Yscale_out_string(char *buffer, double x, int flags) {
  format_user(buffer, x / scaleS, powerS, flags);
  return buffer;
}

long Yscale_out_unfit_count() { return unfitS; }

char *Yscale_out_area(char *buffer, double x, int flags) {
  format_user(buffer, x / scaleS / scaleS, 2 * powerS, flags);
  return buffer;
}

// ---- Epsilon ----------------------------------------------------------------------

int Yscale_adjust_for_epsilon(int flag) {
  if (flag >= 0) adjust_epsilonS = flag;
  return adjust_epsilonS;
}

double Yscale_epsilon_modifier(double x) {
  if (x > 0) epsilonS = x;
  return epsilonS;
}

double Yscale_effective_epsilon() { return 100 * epsilonS; }

double Yscale_remove_epsilon(double x) {
  double e = Yscale_effective_epsilon();
  return e * nearest(x / e);
}

double Yscale_remove_epsilon_op(double x, double y, int op) {
  double r = Yscale_remove_epsilon(x);
  double e = Yscale_effective_epsilon();
  switch (op) {
    case 1: return r >= y ? r - e : r;
    case 2: return r > y ? r - e : r;
    case 3: return r <= y ? r + e : r;
    case 4: return r < y ? r + e : r;
    default: return r;
  }
}

// ---- Shape text ---------------------------------------------------------------------

namespace {

struct ShapeWriter {
  char *out;
  int flags;
  bool first = true;

  void value(double v) {
    if (flags & YSCALE_OBJ_FIXED)
      out += sprintf(out, "%.2f", v);
    else if (flags & YSCALE_OBJ_INTEGER)
      out += sprintf(out, "%.0f", v);
    else
      out += strlen(Yscale_out_string(out, v, 0));
  }
  // "(x y)", blank-separated from the previous point unless joined.
  void point(double x, double y, bool joined = false) {
    if (!first && !joined) *out++ = ' ';
    first = false;
    *out++ = '(';
    value(x);
    *out++ = ' ';
    value(y);
    *out++ = ')';
    *out = '\0';
  }
  void single(double v) {
    if (!first) *out++ = ' ';
    first = false;
    *out++ = '(';
    value(v);
    *out++ = ')';
    *out = '\0';
  }
};

}  // namespace

char *Yscale_obj_format(const ShapeRecord *obj, char *buffer, int flags) {
  ShapeWriter w{buffer, flags};
  *buffer = '\0';
  bool prefix = !(flags & (YSCALE_OBJ_INTEGER | YSCALE_OBJ_FIXED));
  auto put_prefix = [&](const char *text) {
    if (prefix) w.out += sprintf(w.out, "%s", text);
  };
  const double *d = obj->d;
  switch (obj->kind) {
    case YSHAPE_RECT:
      put_prefix("rect:");
      w.point(d[0], d[1]);
      w.point(d[2], d[3]);
      break;
    case YSHAPE_TRAP:
      put_prefix("trap:");
      w.point(d[0], d[1]);
      w.point(d[4], d[3]);
      w.point(d[2], d[3]);
      w.point(d[5], d[1]);
      break;
    case YSHAPE_RTRAP:
      put_prefix("rtrap:");
      w.point(d[1], d[0]);
      w.point(d[1], d[5]);
      w.point(d[3], d[2]);
      w.point(d[3], d[4]);
      break;
    case YSHAPE_CIRCLE:
      put_prefix("circle:");
      w.point(d[0], d[1]);
      w.single(d[2]);
      break;
    case YSHAPE_POLYGON:
      put_prefix("polygon:");
      for (int i = 1; i <= obj->poly.count; ++i) w.point(obj->poly.x[i], obj->poly.y[i], true);
      break;
    default:
      strcpy(buffer, "unknown type");
      break;
  }
  return buffer;
}

// ---- Electrical factors and timing corner ------------------------------------------

void Yrules_scale(const char *word, double value) {
  if (Yrules_stop_build(-1)) return;
  if (!Ystrnicmp(word, "resistance", 10))
    Yscale_resG = value;
  else if (!Ystrnicmp(word, "capacitance", 11))
    Yscale_capG = value;
  else if (!Ystrnicmp(word, "delay", 5))
    Yscale_delayG = value;
  else if (!Ystrnicmp(word, "precision", 5))
    Yscale_precisionG = value;
  else
    Ymessage_print2(YMSG_ERROR, "Yrules_scale", "Unknown scale keyword at line:%d in parameter file\n",
                    Yrules_current_line());
}

void Yrules_time(const char *word) {
  if (!Ystricmp(word, "min"))
    cornerS = -1;
  else if (!Ystricmp(word, "nom"))
    cornerS = 0;
  else if (!Ystricmp(word, "max"))
    cornerS = 1;
  else
    Ymessage_print2(YMSG_ERROR, "Yrules_time", "unknown time option:%s\n", word);
}

double Yreadpar_time(const char *text) {
  if (!text) return 0.0;
  std::string s = text;
  std::string parts[3];
  int n = 0;
  size_t start = 0;
  for (;;) {
    size_t colon = s.find(':', start);
    if (n < 3) parts[n] = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    ++n;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (n == 1) return atof(parts[0].c_str());
  if (n == 3) return atof(parts[cornerS + 1].c_str());
  return 0.0;
}

int Yscale_to_int(double x) {
  if (x != x) return 0;
  if (x >= kIntMax) return 2147483647;
  if (x <= -kIntMax - 1) return -2147483647 - 1;
  return static_cast<int>(x);
}

// icscale: the design's units: the length scale and its print power, the
// manufacturing grid, and the capacitance, delay, resistance and timing
// precision factors.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rules.h"
#include "shell.h"

namespace {

using Argv = const char **;

// icscale reads and sets the design's units. scale_cmd picks the option by its first three
// letters. The four plain factors share one function through a small table, while length and the
// manufacturing grid have their own. With no value an option only reports; after a successful set
// it replies with the value now in force, so a script can use the result in both cases.
constexpr const char *kUsage[] = {
    "Wrong # of args!\n",
    "icscale capacitance - returns the current capacitance scaling factor.\n",
    "icscale capacitance <number>\n",
    "  specifies the capacitance units in Farads for the design.\n",
    "  The default capacitance base is Farads or as if\n",
    "    icscale capacitance 1\n",
    "  was executed at the start of the script.\n",
    "icscale delay - returns the current time scaling factor.\n",
    "icscale delay <number>\n",
    "  specifies the time units in seconds for the design.\n",
    "  All subsequent timing data read in with be translated to this base.\n",
    "  The default timing base is seconds or as if\n",
    "    icscale delay 1\n",
    "  was executed at the start of the script.\n",
    "icscale length - returns the current length scaling factor.\n",
    "icscale length <integer> [<integer>]\n",
    "  specifies the scaling factor in the design\n",
    "  The optional second integer specifies the number\n",
    "  of digits to the right of the decimal point.\n",
    "icscale manufacturing_grid <float>\n",
    "  specifies the manufacturing grid in microns.  This is\n",
    "  the inverse of the scaling factor (grid = 1/length).\n",
    "  In addition, this grid will persist in the parameter files.\n",
    "icscale manufacturing_grid {round|round_up|round_down} <value>\n",
    "  returns the value rounded to the appropriate operation.\n",
    "icscale precision - returns the current timing precision value.\n",
    "icscale precision <number>\n",
    "  specifies the timing precision for the design.\n",
    "icscale resistance - returns the current resistance scaling factor.\n",
    "icscale resistance <number>\n",
    "  specifies the resistance units in ohms for the design.\n",
    "  The default resistance base is ohms or as if\n",
    "    icscale resistance 1\n",
    "  was executed at the start of the script.\n\n",
    "Note: reading the <design>.par file will set the delay\n",
    "      as well as the capacitance, resistance and precision scales.\n",
};

int usage() {
  usage_lines("icscale", kUsage, sizeof kUsage / sizeof *kUsage);
  return TCL_ERROR;
}

// "(%.2f <prefix><unit>)" of a value set.  Below 1 the prefix is that of the
// largest power of a thousand not above the value, so that 2.5e-9 reads
// "(2.50 ns)" rather than "(0.00 us)".  The values set lie in [1e-30, 1e30],
// so none reads "(inf)" or "(ninf)".
std::string value_text(double value, const char *unit) {
  static const struct {
    double power;
    const char *prefix;
  } kLarge[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}},
    kSmall[] = {{1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
  char text[96];
  // Divides by the power whose prefix it prints, so number and prefix cannot disagree.
  auto with = [&](double power, const char *prefix) {
    snprintf(text, sizeof text, "(%.2f %s%s)", value / power, prefix, unit);
    return std::string(text);
  };
  // The test is strict and runs from the largest power down: 1500 reads "(1.50 ks)", while exactly
  // 1000 keeps the plain unit, "(1000.00 s)".
  for (const auto &p : kLarge)
    if (value > p.power) return with(p.power, p.prefix);
  if (value < 1) {
    for (const auto &p : kSmall)
      if (value >= p.power) return with(p.power, p.prefix);
    // Below the smallest prefix the value is still given in it: 2e-16 reads "(0.20 fs)".
    return with(1e-15, "f");
  }
  snprintf(text, sizeof text, "(%.2f %s)", value, unit);
  return text;
}

struct Factor {
  const char *option;  // its first three letters select it
  const char *name;    // in the messages
  const char *unit;
  // Points at the global that holds the factor, so reading and setting go through the same entry.
  double *value;
};

int factor(Tcl_Interp *interp, const Factor &f, int argc, Argv argv) {
  if (argc == 3) {
    // A word that is no number converts to 0 and so fails the range test; the negated form of that
    // test also rejects a NaN.
    double v = strtod(argv[2], nullptr);
    // Values far outside any unit would make every later conversion overflow.
    if (!(v >= 1e-30 && v <= 1e30)) {
      Ymessage_print2(YMSG_ERROR, "icscale", "Scaling value of %s is unreasonable:%s\n", f.name, argv[2]);
      return TCL_ERROR;
    }
    *f.value = v;
    // The address tells precision from the other factors; once it is set by hand the mode bit no
    // longer marks it as unset.
    if (f.value == &Yscale_precisionG) bmodeG &= ~BMODE_PRECISION_UNSET;
    // The text built here is itself a format whose %s takes the value, so a factor's name must not
    // contain a percent sign.
    std::string message = std::string("Scale ") + f.name + " set to %s\n";
    Ymessage_print2(YMSG_PLAIN, "icscale", message.c_str(), value_text(v, f.unit).c_str());
  }
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%.3e", *f.value));
  return TCL_OK;
}

int length(Tcl_Interp *interp, int argc, Argv argv) {
  if (argc >= 3) {
    double scale = strtod(argv[2], nullptr);
    // Written as a negation so that a NaN fails too; a word that is no number becomes 0 and is
    // refused before the scale is touched.
    if (!(scale >= 0.00001)) {
      Ymessage_print2(YMSG_ERROR, "scale", "Invalid scale:%f\n", scale);
      return TCL_ERROR;
    }
    // Without a digit count -1 is passed on. The message below prints the power read back, not the
    // one passed in.
    int power = argc == 4 ? atoi(argv[3]) : -1;
    Yscale_set(scale / Yscale_modifier(-1), power);
    Ymessage_print2(YMSG_PLAIN, "icscale", "Scale set to %g %d\n", scale, Yscale_power());
  }
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%.2f %d", Yscale_get(), Yscale_power()));
  return TCL_OK;
}

int manufacturing_grid(Tcl_Interp *interp, int argc, Argv argv) {
  if (argc == 3) {
    // Only a negative number is refused here. The word itself, not the converted number, goes to
    // Yscale_manufacturing_grid, and a null answer from it prints no message.
    if (strtod(argv[2], nullptr) < 0) {
      Ymessage_print2(YMSG_ERROR, "scale", "Invalid manufacturing grid:%s\n", argv[2]);
      return TCL_ERROR;
    }
    if (const char *grid = Yscale_manufacturing_grid(argv[2]))
      Ymessage_print2(YMSG_PLAIN, "icscale", "Manufacturing grid set to %s\n", grid);
  } else if (argc == 4) {
    static const struct {
      const char *word;
      int mode;
    } kModes[] = {{"round", 3}, {"round_up", 1}, {"round_down", 2}};
    // The rounding words must match exactly, case included, unlike the option itself.
    for (const auto &m : kModes)
      if (strcmp(argv[2], m.word) == 0) {
        char text[64];
        // The value is multiplied by the length scale before it is rounded and turned back into
        // text afterwards: at a scale of 1000, 1.2 is rounded as 1200.
        double rounded = Yscale_round_to_mgrid(strtod(argv[3], nullptr) * Yscale_get(), m.mode);
        // The text may lie in the local buffer, so Tcl has to copy it before this function
        // returns.
        Tcl_SetResult(interp, Yscale_out_string(text, rounded, 0), TCL_VOLATILE);
        return TCL_OK;
      }
    Ymessage_print2(YMSG_ERROR, "icscale", "Unknown rounding mode to %s manufacturing_grid:%s\n", "icscale", argv[2]);
    return TCL_ERROR;
  }
  // The grid is reported as the inverse of the scale: a scale of 1000 with a modifier of 1 reads
  // 1.0000e-03.
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("%4.4e", 1.0 / (Yscale_get() / Yscale_modifier(-1))));
  return TCL_OK;
}

int scale_cmd(ClientData, Tcl_Interp *interp, int argc, Argv argv) {
  // The count is tested first, so argv[1] exists when it is compared; a request for help also
  // returns an error.
  if (argc < 2 || argc > 4 || strcmp(argv[1], "-help") == 0) return usage();
  const Factor kFactors[] = {{"cap", "capacitance", "F", &Yscale_capG},
                             {"del", "delay", "s", &Yscale_delayG},
                             {"pre", "precision", "s", &Yscale_precisionG},
                             {"res", "resistance", "ohms", &Yscale_resG}};
  for (const Factor &f : kFactors)
    if (strncasecmp(argv[1], f.option, 3) == 0) return factor(interp, f, argc, argv);
  if (strncasecmp(argv[1], "len", 3) == 0) return length(interp, argc, argv);
  if (strncasecmp(argv[1], "man", 3) == 0) return manufacturing_grid(interp, argc, argv);
  Ymessage_print2(YMSG_ERROR, "icscale", "Unknown option:%s\n", argv[1]);
  Tcl_SetObjResult(interp, Tcl_ObjPrintf("ERROR[icscale]:Unknown option:%s", argv[1]));
  return TCL_ERROR;
}

}  // namespace

// The command needs no client data and no delete callback, since its state is in globals.
void register_scale_command(Tcl_Interp *interp) { create_cmd(interp, "icscale", scale_cmd, nullptr, nullptr); }

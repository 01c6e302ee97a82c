// Constraints file, net and path constraints: what the grammar actions call.
// Every action applies its part when its kind is applied and echoes it when
// its kind is echoed; NET options act on the store's current net.
#pragma once
#include "ycons.h"

// ---- NET options ----
// An option without arguments: apply is called when kind is applied; the
// keyword phrase is echoed as " %s\n".
void cons_net_word(unsigned kind, const char *keyword, void (*apply)());
void cons_net_global(const char *first, const char *second);
void cons_net_cap_factor(double factor);
void cons_net_priority(int priority, int noripup);
// WIDTH (width 1) or SPACING (width 0) with one or two lengths.  layer is
// the LAYER part: num 1 when given, then text the layer's name, or null and
// integer the layer id as written.
void cons_net_size(int width, int lengths, double first, double second, const ConsValue &layer);
// MAX_VOLTAGE_DROP, CAP_UPPER_BOUND, RES_UPPER_BOUND.
void cons_net_limit(unsigned kind, const char *keyword, void (*set)(double), double value);
void cons_net_signal_class(int net_class);
void cons_net_common_point();
void cons_net_common_pin(const char *inst, const char *pin);
// CAP_MATCH (cap 1) or RES_MATCH (cap 0) of a common point, then its pins.
void cons_net_common_match(int cap);
void cons_net_common_match_pin(int cap, const char *inst, const char *pin);
void cons_net_shield(int conductors, const char *shield);
void cons_net_symmetrical(const char *other, double x1, double y1, double x2, double y2);

// ---- The BUFFER option of NET ----
enum ConsBufferPart {
  CONS_BUFFER_SKEW,
  CONS_BUFFER_INSERTION,
  CONS_BUFFER_SLEW,
  CONS_BUFFER_TOLERANCE,
  CONS_BUFFER_RADIUS,
  CONS_BUFFER_FIXEDSTAGES,
  CONS_BUFFER_ROW,
  CONS_BUFFER_STATE,
  CONS_BUFFER_DISTRIBUTE_MODEL,
  CONS_BUFFER_USE,
  CONS_BUFFER_USE_PATTERN,
  CONS_BUFFER_MATCH,
  CONS_BUFFER_SPICE,
};
void cons_buffer_start();
void cons_buffer_repeater_distance(double length);
// SKEW, INSERTION, SLEW, TOLERANCE, BUFFER_RADIUS.
void cons_buffer_real(ConsBufferPart part, double value);
// FIXEDSTAGES, ROW.
void cons_buffer_count(ConsBufferPart part, int value);
// STATE, DISTRIBUTE_MODEL.
void cons_buffer_text(ConsBufferPart part, const char *text);
// CAP_MATCH, MINIMIZE_WIRELENGTH, ... by their algorithm code.
void cons_buffer_alg(int code, const char *keyword);
void cons_buffer_center();
void cons_buffer_noncritical();
// The lists of USE, USE PATTERN, MATCH and SPICE: opened after their "("
// (only the parentheses stay keywords), one call per name, closed at ")".
void cons_buffer_list(ConsBufferPart part);
void cons_buffer_list_name(const char *name);
void cons_buffer_list_end();
void cons_buffer_end();
// STATE reads its word with number recognition off (numbers 0), then on.
void cons_buffer_state_word(int numbers);

// ---- Statements ----
void cons_divider(const char *name);
void cons_path_start();
void cons_path_net(const char *name);
void cons_path_end(double lower, double upper, int monitor);
void cons_pathcons_start(int pinpair);
// A pin pair as four names, or as two words split at the divider.
void cons_pathcons_pair(const char *drv_inst, const char *drv_pin, const char *load_inst,
                        const char *load_pin);
void cons_pathcons_pair_words(const char *driver, const char *load);
void cons_pathcons_time(double value);
// monitor 1 with MONITOR; limit 1 when none is written.
void cons_pathcons_end(int monitor, int limit);
void cons_false_edge(const char *from_inst, const char *from_pin, const char *to_inst,
                     const char *to_pin);
void cons_crosstalk(int net1, int net2, int value, int kind);
void cons_crosstalk_shield(int net1, int net2, int shield);
// NET_CAP_MATCH (cap 1) or NET_RES_MATCH (cap 0): the first net, then the others.
void cons_net_match_start(int cap, const char *net);
void cons_net_match_add(int cap, const char *net);
void cons_length_match_start();
void cons_length_match_net(const char *net);
void cons_length_match_pin(const char *inst, const char *pin);
void cons_length_match_end(double tolerance);
// REQUIRED_TIME (required 1) and ARRIVAL_TIME (0): an instance and a pin,
// or one word (pin null) split at the divider.
void cons_zsa_time(int required, const char *inst, const char *pin, double value);
enum ConsZsaLimit { CONS_ZSA_ARRIVAL_MIN, CONS_ZSA_REQUIRED_MAX, CONS_ZSA_SLEWIN };
void cons_zsa_limit(ConsZsaLimit which, double value);

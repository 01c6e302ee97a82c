// Net and path constraints of the constraints file: the NET options, PATH
// and PATHCONSTRAINT, DIVIDER, FALSE_EDGE, CROSSTALK, matched nets and
// lengths and the zero-slack timing statements, applied to the net and path
// constraint store and the net records, and echoed in the file's own forms.
#include "ycons_net.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "rules.h"
#include "structure.h"
#include "timing.h"
#include "ycons_grammar.h"
#include "ylex.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

ConsReaderState *state() { return ICreadcons_state(); }

// The store keeps deferred pin pairs and false edges by the caller's texts,
// so they get texts that live as long as the process.
const char *kept(const char *text) {
  // Set elements keep their address when the set grows, so the pointers handed out stay valid.
  // Equal texts share one entry, and a null text stays null.
  static std::unordered_set<std::string> texts;
  return text ? texts.insert(text).first->c_str() : nullptr;
}

// ---- pending echo words of PATH and PATHCONSTRAINT ----

void pending_clear() {
  ConsReaderState *st = state();
  // Only the words are freed. The array and its capacity stay for the next statement, so the count
  // must drop to 0 before anything walks the array again.
  for (int i = 0; i < st->pending_count; ++i) YFREE(st->pending[i]);
  st->pending_count = 0;
}

// Appends a private copy of the word, so the caller's text may go away before the statement's echo
// is written.
void pending_add(const std::string &word) {
  ConsReaderState *st = state();
  if (st->pending_count == st->pending_capacity) {
    // Capacity starts at 8 and doubles, so the ninth word grows the array to 16 and the
    // seventeenth to 32.
    st->pending_capacity = st->pending_capacity ? 2 * st->pending_capacity : 8;
    st->pending = YREALLOC(st->pending, st->pending_capacity, char *);
  }
  char *copy = YMALLOC(word.size() + 1, char);
  word.copy(copy, word.size());
  // The string's copy call writes no terminator, and pending_echo prints the words with a plain
  // string format.
  copy[word.size()] = '\0';
  st->pending[st->pending_count++] = copy;
}

// A statement collected for the echo is written only when its output state
// is still on and more than its keyword was kept.
FILE *pending_echo() {
  ConsReaderState *st = state();
  FILE *out = cons_echo(CONS_PATH);
  // The keyword itself is entry 0, so a count of 1 means that no net or pin pair was kept and
  // nothing is written. The output state goes off when a callback or an unwritable pair drops the
  // statement.
  if (!out || !st->output_state || st->pending_count < 2) return nullptr;
  for (int i = 0; i < st->pending_count; ++i) fprintf(out, "%s ", st->pending[i]);
  return out;
}

// The echo of a collected statement starts with its keyword and sets the
// output state on.
void pending_start(const std::string &keyword) {
  // Words left by an earlier statement are freed first, so the keyword lands in entry 0 as the
  // count test in pending_echo expects.
  pending_clear();
  pending_add(keyword);
  state()->output_state = 1;
}

// ---- the PATHCONSTRAINT being read ----

struct TimedPath {
  int pinpair;  // pin pairs kept by names until the timing graph resolves them
  int count;
  double times[4];
};
// One path is read at a time: cons_pathcons_start resets this record, cons_pathcons_time fills it
// and cons_pathcons_end consumes it. With four times the order is lower rise, lower fall, upper
// rise, upper fall; with two it is upper rise, upper fall; a single time is one upper bound for
// both edges.
TimedPath timedS;

// A rise path with a fall copy over the same pins; a refused rise path
// gets no copy.
void store_rise_and_fall(double lr, double ur, double lf, double uf, int m, int l) {
  if (SAtime_end_path(lr, ur, m, SAPATH_RISE, l)) SAtime_copy_path(lf, uf, m, SAPATH_FALL, l);
}

// Rise and fall bounds far apart (more than 20% of the larger) are kept
// apart; close ones are one path for both.
bool far_apart(double a, double b) {
  const double hi = std::max(a, b), lo = std::min(a, b);
  // For 10 and 7.9 the gap 2.1 exceeds 2, so they are far apart; 10 and 8 sit on the limit and
  // count as close. Two zeros compare 0 with 0 and are close too.
  return hi - lo > 0.2 * hi;
}

// A lower bound above a non-zero upper bound keeps the path for monitoring
// only.
int checked_monitor(const char *edge, double lower, double upper, int m) {
  // A zero upper bound passes through with m unchanged, as store_four_times sorts those cases out
  // itself. With lower 5 and upper 3 the result is 0, the value cons_pathcons_end uses for
  // MONITOR.
  if (upper == 0 || lower <= upper) return m;
  Ymessage_print2(YMSG_ERROR, "readcons", "nonzero upper bound on %s time %4.2e < lower bound on %s time %4.2e\n",
                  edge, upper, edge, lower);
  Ymessage_print2(YMSG_ERROR, nullptr, "Constraint demoted to monitor\n");
  return 0;
}

// Picks the stored form from which edges carry bounds: one edge alone, a rise path with a fall
// copy, or one worst-case path. The order of the tests matters, as the single-edge cases must be
// taken before the zero upper bound test, which would otherwise catch them.
void store_four_times(const double *t, int m, int l) {
  const double lr = t[0], lf = t[1], ur = t[2], uf = t[3];
  // The second check starts from the first one's result, so one bad edge demotes the whole
  // constraint and a good fall edge does not restore it.
  m = checked_monitor("rise", lr, ur, m);
  m = checked_monitor("fall", lf, uf, m);
  // An edge whose two bounds are both zero counts as not given, so only the other edge is stored.
  if (lr == 0 && ur == 0) {
    SAtime_end_path(lf, uf, m, SAPATH_FALL, l);
  } else if (lf == 0 && uf == 0) {
    SAtime_end_path(lr, ur, m, SAPATH_RISE, l);
  } else if (ur == 0 || uf == 0) {
    // Bounds on both edges with one upper bound missing: nothing to check.
    const bool rise = ur == 0;
    // When both upper bounds are zero, only the rise edge is named in the message.
    Ymessage_print2(YMSG_ERROR, "readcons", "zero upper bound on %s time with lower bound %4.2e\n",
                    rise ? "rise" : "fall", rise ? lr : lf);
    Ymessage_print2(YMSG_ERROR, nullptr, "Constraint ignored\n");
  } else if (far_apart(ur, uf)) {
    // Only the upper bounds decide the split. Uppers 10 and 7 give a rise and a fall path, each
    // with its own lower bound, however close the lower bounds are.
    store_rise_and_fall(lr, ur, lf, uf, m, l);
  } else {
    // Uppers 10 and 9 with lowers 1 and 2 become one path with bounds 2 and 10: the larger value
    // is taken on both sides.
    SAtime_end_path(std::max(lr, lf), std::max(ur, uf), m, SAPATH_WORST, l);
  }
}

// Ends the path opened in cons_pathcons_start according to how many times were read. m is 1 to
// constrain and 0 to monitor, and l is the statement's limit, handed on unchanged.
void store_timed_path(int m, int l) {
  const double *t = timedS.times;
  if (timedS.count == 4) return store_four_times(t, m, l);
  if (timedS.count == 1) {
    SAtime_end_path(0, t[0], m, SAPATH_WORST, l);
    return;
  }
  // These are upper bounds for rise and fall, and the lower bound is 0 in each form below. Times 4
  // and 3 differ by 1, more than 0.8, and give two paths; 4 and 3.5 give one path with bound 4.
  const double r = t[0], f = t[1];
  // A single zero means that edge is unbounded. This has to be tested before far_apart, which
  // would see any non-zero value against 0 as a wide gap and store both edges.
  if (r == 0 && f != 0)
    SAtime_end_path(0, f, m, SAPATH_FALL, l);
  else if (r != 0 && f == 0)
    SAtime_end_path(0, r, m, SAPATH_RISE, l);
  else if (far_apart(r, f))
    store_rise_and_fall(0, r, 0, f, m, l);
  else
    SAtime_end_path(0, std::max(r, f), m, SAPATH_WORST, l);
}

// ---- the BUFFER option being read ----

struct BufferRead {
  int echoed;           // its " BUFFER" was written
  ConsBufferPart list;  // the open name list
};
// Carries the list kind from cons_buffer_list to cons_buffer_list_name, and the echo flag from
// cons_buffer_start to cons_buffer_end.
BufferRead bufferS;

// The current net of the store, for the buffered-net builders, or 0 when
// the part is not applied.
int buffered_net() { return cons_applies(CONS_BUFFER) ? SAtime_net_index(nullptr) : 0; }

// Asking for the stream can itself write: the first echoed option of a NET statement brings out
// the pending NET header. Ask only when the option text follows at once.
FILE *buffer_echo() { return net_option_echo(CONS_BUFFER); }

}  // namespace

// ---------------------------------------------------------------- NET options

void cons_net_word(unsigned kind, const char *keyword, void (*apply)()) {
  // Applying and echoing are tested separately, here and in the other actions, so an option can be
  // echoed without being stored, or the reverse.
  if (cons_applies(kind)) apply();
  if (FILE *out = net_option_echo(kind)) fprintf(out, " %s\n", kw(keyword));
}

void cons_net_global(const char *first, const char *second) {
  if (cons_applies(CONS_GLOBAL)) {
    ConsReaderState *st = state();
    // A program's callback replaces the store call, it does not add to it. It gets the net by
    // name, with -1 in the number argument.
    if (st->callbacks.global_net)
      CONS_SLOT(global_net, st->net_name, -1, first, second);
    else
      SAtime_global_net(first, second);
  }
  if (FILE *out = net_option_echo(CONS_GLOBAL)) {
    fprintf(out, " %s", kw("GLOBAL"));
    // Either name may be null and is then left out, so GLOBAL can stand alone on its line.
    for (const char *name : {first, second})
      if (name) fprintf(out, " %s", name);
    fputc('\n', out);
  }
}

void cons_net_cap_factor(double factor) {
  if (cons_applies(CONS_IGNORE)) SAtime_cap_factor(factor);
  if (FILE *out = net_option_echo(CONS_IGNORE)) fprintf(out, " %s %4.2e\n", kw("CAP_FACTOR"), factor);
}

void cons_net_priority(int priority, int noripup) {
  if (cons_applies(CONS_PRIORITY)) SAtime_priority(priority, noripup);
  if (FILE *out = net_option_echo(CONS_PRIORITY))
    fprintf(out, noripup ? " %s %d NORIPUP\n" : " %s %d\n", kw("PRIORITY"), priority);
}

// Applies the size first, then echoes it as written. A layer name that cannot be resolved stops
// only the first half, and the echo still shows the option.
void cons_net_size(int width, int lengths, double first, double second, const ConsValue &layer) {
  const bool has_layer = layer.num != 0;
  if (cons_applies(CONS_NET)) {
    // Id 0 stands for all layers and is used when no LAYER part was given. A numeric layer is
    // taken as written; only a name goes through the lookup.
    int id = has_layer ? layer.integer : 0;
    // A layer name without an id would give the size to every layer: the
    // lookup reports it and the option is left out.
    if (has_layer && layer.text) id = _Yreadpar_layer2id(layer.text, 1);
    if (!has_layer || !layer.text || id > 0) {
      // One length serves as both values. The echo below tests the number of lengths again and so
      // still writes just the one that was given.
      if (lengths < 2) second = first;
      if (width)
        Ystructure_net_width(first, second, id);
      else
        Ystructure_net_spacing(first, second, id);
    }
  }
  FILE *out = net_option_echo(CONS_NET);
  if (!out) return;
  fprintf(out, " %s ", kw(width ? "WIDTH" : "SPACING"));
  // The last item written has to end the line: the final length does so when there is no LAYER
  // part, otherwise the LAYER text does.
  Yscale_out_fp(out, first, lengths > 1 || has_layer ? YSCALE_BLANK_AFTER : YSCALE_NEWLINE);
  if (lengths > 1) Yscale_out_fp(out, second, has_layer ? YSCALE_BLANK_AFTER : YSCALE_NEWLINE);
  if (!has_layer) return;
  // A layer given by number is echoed by name when the id has one, and by number otherwise.
  const char *name = layer.text ? layer.text : _Yreadpar_id2layer(layer.integer, 0);
  if (name)
    fprintf(out, "LAYER %s\n", name);
  else
    fprintf(out, "LAYER %d\n", layer.integer);
}

// The caller pairs the kind with the store function to call, so one body serves several limits
// that differ only in keyword and setter.
void cons_net_limit(unsigned kind, const char *keyword, void (*set)(double), double value) {
  if (cons_applies(kind)) set(value);
  if (FILE *out = net_option_echo(kind)) fprintf(out, " %s %4.3e\n", kw(keyword), value);
}

void cons_net_signal_class(int net_class) {
  if (cons_applies(CONS_SIGNALCLASS)) SAtime_net_class(net_class);
  if (FILE *out = net_option_echo(CONS_SIGNALCLASS)) fprintf(out, " %s %d\n", kw("SIGNAL_CLASS"), net_class);
}

void cons_net_common_point() {
  if (cons_applies(CONS_COMMON_POINT)) SAtime_add_common_pt();
  if (FILE *out = net_option_echo(CONS_COMMON_POINT)) fprintf(out, " %s\n", kw("COMMON_POINT"));
}

void cons_net_common_pin(const char *inst, const char *pin) {
  if (cons_applies(CONS_COMMON_POINT)) SAtime_add2common(inst, pin);
  if (FILE *out = net_option_echo(CONS_COMMON_POINT)) fprintf(out, " (%s %s)\n", inst, pin);
}

// Nothing is stored here. The keyword is only echoed, and each pin is stored by
// cons_net_common_match_pin, which is told cap again because no mode is remembered between the
// calls.
void cons_net_common_match(int cap) {
  if (FILE *out = net_option_echo(CONS_ANALOG)) fprintf(out, " %s", kw(cap ? "CAP_MATCH" : "RES_MATCH"));
}

void cons_net_common_match_pin(int cap, const char *inst, const char *pin) {
  if (cons_applies(CONS_ANALOG)) {
    if (cap)
      SAtime_common_cap(inst, pin);
    else
      SAtime_common_res(inst, pin);
  }
  if (FILE *out = net_option_echo(CONS_ANALOG)) fprintf(out, " \t(%s %s)\n", inst, pin);
}

void cons_net_shield(int conductors, const char *shield) {
  // A null name asks the store for its current net, so the NET statement must have selected one
  // before this option.
  if (cons_applies(CONS_NET)) SAtime_shield_net(SAtime_net_index(nullptr), conductors, shield);
  FILE *out = net_option_echo(CONS_NET);
  if (!out) return;
  fprintf(out, " SHIELD %d CONDUCTOR", conductors);
  if (shield) fprintf(out, " USING %s", shield);
  // Like every option, it ends its line: the next statement starts a word.
  fputc('\n', out);
}

void cons_net_symmetrical(const char *other, double x1, double y1, double x2, double y2) {
  if (cons_applies(CONS_NET)) {
    // Index 0 means the partner net is unknown. The option is then reported and not stored, but
    // the echo below is written all the same.
    if (int partner = SAtime_net_index(other))
      SAtime_symmetrical_nets(SAtime_net_index(nullptr), partner, x1, y1, x2, y2);
    else
      Ymessage_print2(YMSG_WARNING, "readcons", "Symmetrical net %s is not in the design -- constraint ignored.\n",
                      other);
  }
  FILE *out = net_option_echo(CONS_NET);
  if (!out) return;
  fprintf(out, " SYMMETRICAL %s (", other);
  Yscale_out_fp(out, x1, 0);
  fputc(' ', out);
  Yscale_out_fp(out, y1, 0);
  fputs(") (", out);
  Yscale_out_fp(out, x2, 0);
  fputc(' ', out);
  Yscale_out_fp(out, y2, 0);
  fputs(")\n", out);
}

// ---------------------------------------------------------------- BUFFER

void cons_buffer_start() {
  if (int net = buffered_net()) Ystructure_buffered_net_start(net);
  FILE *out = buffer_echo();
  // Remembered here because the output state may change before cons_buffer_end, which has to close
  // exactly the line that was opened.
  bufferS.echoed = out != nullptr;
  if (out) fputs(" BUFFER", out);
}

void cons_buffer_repeater_distance(double length) {
  if (int net = buffered_net()) Ystructure_buffered_net_repeater_dist(net, length);
  if (FILE *out = buffer_echo()) {
    fputs(" REPEATER_DISTANCE ", out);
    Yscale_out_fp(out, length, YSCALE_NEWLINE);
  }
}

// Serves the five options with a real value from one table of setter and echo format. The part
// must lie between CONS_BUFFER_SKEW and CONS_BUFFER_RADIUS, as the index is not checked.
void cons_buffer_real(ConsBufferPart part, double value) {
  struct Real {
    void (*set)(int, double);
    const char *format;
  };
  // The rows must stay in the order of ConsBufferPart: CONS_BUFFER_TOLERANCE is three after
  // CONS_BUFFER_SKEW and so picks row 3, the tolerance setter.
  static const Real reals[] = {
      {Ystructure_buffered_net_skew, " SKEW %4.4e"},
      {Ystructure_buffered_net_insertion, " INSERTION %4.4e"},
      {Ystructure_buffered_net_slew, " SLEW %4.4e"},
      {Ystructure_buffered_net_tolerance, " TOLERANCE %4.2g"},
      {Ystructure_buffered_net_radius, " BUFFER_RADIUS %4.2g"},
  };
  const Real &r = reals[part - CONS_BUFFER_SKEW];
  if (int net = buffered_net()) r.set(net, value);
  if (FILE *out = buffer_echo()) fprintf(out, r.format, value);
}

void cons_buffer_count(ConsBufferPart part, int value) {
  // Any part other than CONS_BUFFER_FIXEDSTAGES is handled as ROW, so callers must pass one of
  // these two.
  const bool stages = part == CONS_BUFFER_FIXEDSTAGES;
  if (int net = buffered_net()) (stages ? Ystructure_buffered_numlevels : Ystructure_buffered_net_row)(net, value);
  if (FILE *out = buffer_echo()) fprintf(out, stages ? " FIXEDSTAGES %d" : " ROW %d", value);
}

void cons_buffer_text(ConsBufferPart part, const char *text) {
  const bool state_part = part == CONS_BUFFER_STATE;
  if (int net = buffered_net())
    (state_part ? Ystructure_buffered_state : Ystructure_buffered_distrib_model)(net, text);
  if (FILE *out = buffer_echo()) fprintf(out, state_part ? " STATE %s" : " DISTRIBUTE_MODEL %s", text);
}

void cons_buffer_alg(int code, const char *keyword) {
  if (int net = buffered_net()) Ystructure_buffered_net_alg(net, code);
  if (FILE *out = buffer_echo()) fprintf(out, " %s", keyword);
}

void cons_buffer_center() {
  if (int net = buffered_net()) Ystructure_buffered_net_center(net, 1);
  if (FILE *out = buffer_echo()) fputs(" CENTER", out);
}

void cons_buffer_noncritical() {
  // The store call takes a critical flag, so NONCRITICAL passes 0.
  if (int net = buffered_net()) Ystructure_buffered_net_critical(net, 0);
  if (FILE *out = buffer_echo()) fputs(" NONCRITICAL", out);
}

void cons_buffer_list(ConsBufferPart part) {
  // Names in the list may be spelled like keywords of the grammar. With only the parentheses
  // active they are read as plain names.
  cons_only_keywords({"(", ")"});
  // Set whether or not the part is applied, since cons_buffer_list_name gets only the name and
  // relies on this to choose the store call.
  bufferS.list = part;
  // USE PATTERN names go to the same store call as USE names, so the net is marked here, before
  // the first name arrives, to have them taken as patterns.
  if (part == CONS_BUFFER_USE_PATTERN)
    if (int net = buffered_net()) Ystructure_buffered_net_reg_expr(net, 1);
  if (FILE *out = buffer_echo()) {
    const char *head = part == CONS_BUFFER_USE           ? " USE ("
                       : part == CONS_BUFFER_USE_PATTERN ? " USE PATTERN ("
                       : part == CONS_BUFFER_MATCH       ? " MATCH ("
                                                         : " SPICE (";
    fputs(head, out);
  }
}

void cons_buffer_list_name(const char *name) {
  if (int net = buffered_net()) {
    if (bufferS.list == CONS_BUFFER_MATCH)
      Ystructure_buffered_match_net(net, name);
    else if (bufferS.list == CONS_BUFFER_SPICE)
      Ystructure_buffered_spice_file(net, name);
    else
      Ystructure_buffered_use_model(net, name);
  }
  if (FILE *out = buffer_echo()) fprintf(out, " %s", name);
}

void cons_buffer_list_end() {
  if (FILE *out = buffer_echo()) fputc(')', out);
}

// The option's line ends where its parts were written, whatever else of
// the statement is echoed.
void cons_buffer_end() {
  // Writes to the stream directly instead of through buffer_echo, which answers null once the
  // output state is off and would leave the line open.
  if (bufferS.echoed) fputc('\n', state()->out);
  bufferS.echoed = 0;
}

void cons_buffer_state_word(int numbers) {
  YLEX *lexer = state()->lexer;
  const int style = Ylex_getstyle(lexer);
  // Only the number bit changes and the other style bits are kept. Call it with 0 before the STATE
  // word is read and with 1 after it, or later numbers in the file would be read as words.
  Ylex_style(lexer, numbers ? style & ~YLEX_NO_NUMBERS : style | YLEX_NO_NUMBERS);
}

// ---------------------------------------------------------------- DIVIDER, PATH

// The divider decides how later pin names split, so its echo does not hang
// on the output state.
void cons_divider(const char *name) {
  // Set without asking whether path constraints are applied, because SAtime_sdf splits words at
  // the divider for the timing statements as well.
  SAtime_divider(name);
  if (FILE *out = cons_echo(CONS_PATH)) fprintf(out, "%s %s\n", kw("DIVIDER"), name);
}

// The store path is opened only when applied, and the echo is only collected, since a later net
// may still withdraw the whole statement.
void cons_path_start() {
  if (cons_applies(CONS_PATH)) SAtime_start_path();
  if (cons_echo(CONS_PATH)) pending_start(kw("PATH"));
}

// Adds one net to the store's path and to the pending echo. Emptying the lexer's string table has
// to stay the last step, as name may live in that table.
void cons_path_net(const char *name) {
  if (cons_applies(CONS_PATH)) SAtime_add_net_to_path(name);
  ConsReaderState *st = state();
  if (cons_echo(CONS_PATH) && st->output_state) {
    int keep = 1;
    // The callback has three answers: positive keeps the name, negative leaves out this name only,
    // and zero drops the echo of the whole statement. The store is not affected by any of them.
    if (st->callbacks.path_net_echo) keep = st->callbacks.path_net_echo(st->user[CONS_SLOT_PATH_NET_ECHO], name);
    if (keep > 0)
      pending_add(name);
    else if (keep == 0)
      st->output_state = 0;
  }
  // Long net lists must not fill the lexer's string table; the store and
  // the echo keep copies.
  if (Ylex_exceeds_stringtable(st->lexer, 200)) Ylex_empty_stringtable(st->lexer);
}

void cons_path_end(double lower, double upper, int monitor) {
  if (cons_applies(CONS_PATH)) SAtime_end_path(lower, upper, monitor, SAPATH_LENGTH, 0);
  if (!cons_echo(CONS_PATH)) return;
  if (FILE *out = pending_echo()) {
    fputs(" : ", out);
    Yscale_out_fp(out, lower, YSCALE_BLANK_AFTER);
    Yscale_out_fp(out, upper, YSCALE_BLANK_AFTER);
    fprintf(out, "%d\n", monitor);
  }
  // Without this, NET options read later would be echoed on the strength of the state that
  // pending_start switched on.
  state()->output_state = 0;
  pending_clear();
}

// ---------------------------------------------------------------- PATHCONSTRAINT

void cons_pathcons_start(int pinpair) {
  // Clears the count and all four times, so values of the previous statement cannot leak into this
  // one.
  timedS = TimedPath{pinpair, 0, {}};
  if (cons_applies(CONS_PATH)) {
    SAtime_start_path();
    // Marks the path just opened, so it must follow SAtime_start_path.
    SAtime_defer_path(pinpair);
  }
  if (cons_echo(CONS_PATH)) {
    std::string head = kw("PATHCONSTRAINT");
    // Both keywords go into one pending word. As two words they would pass the count test in
    // pending_echo even when no pair was kept.
    if (pinpair) head += std::string(" ") + kw("PATHPINPAIR");
    pending_start(head);
  }
}

void cons_pathcons_pair(const char *drv_inst, const char *drv_pin, const char *load_inst,
                        const char *load_pin) {
  if (cons_applies(CONS_PATH)) {
    // A deferred path is resolved by name later, after the caller's texts may be gone, so it gets
    // lasting copies. An ordinary path gets the texts as they are.
    if (timedS.pinpair)
      SAtime_add_pp_to_path(kept(drv_inst), kept(drv_pin), kept(load_inst), kept(load_pin));
    else
      SAtime_add_pp_to_path(drv_inst, drv_pin, load_inst, load_pin);
  }
  ConsReaderState *st = state();
  if (!cons_echo(CONS_PATH) || !st->output_state) return;
  bool keep = drv_pin && load_pin;  // a pin word without the divider cannot be written as a pair
  if (keep && st->callbacks.path_pin_echo) {
    void *user = st->user[CONS_SLOT_PATH_PIN_ECHO];
    // Both ends are always shown to the callback, even when the driver is refused. Refusing either
    // end drops the echo of the whole statement; there is no answer that skips a single pair.
    const bool driver = st->callbacks.path_pin_echo(user, drv_inst, drv_pin) != 0;
    const bool load = st->callbacks.path_pin_echo(user, load_inst, load_pin) != 0;
    keep = driver && load;
  }
  if (!keep) {
    // Later pairs then return early and pending_echo writes nothing, while the store still
    // receives every pair.
    st->output_state = 0;
    return;
  }
  // Both pins are known to be non-null here, which the string building needs. The line end is part
  // of the word, so each pair gets its own line in the echo.
  pending_add(std::string(" \t(") + drv_inst + " " + drv_pin + " " + load_inst + " " + load_pin + ")\n");
}

void cons_pathcons_pair_words(const char *driver, const char *load) {
  // SAtime_sdf works on the text in place, so it gets writable copies. With a divider of / the
  // word u1/A yields instance u1 and pin A. The pins point into these copies, which therefore must
  // live until cons_pathcons_pair returns.
  std::string drv = driver, ld = load;
  const char *drv_pin = SAtime_sdf(drv.data());
  const char *load_pin = SAtime_sdf(ld.data());
  cons_pathcons_pair(drv.c_str(), drv_pin, ld.c_str(), load_pin);
}

void cons_pathcons_time(double value) {
  // A fifth time and any after it are dropped, which keeps the count within the array and
  // store_timed_path at four times or fewer.
  if (timedS.count < 4) timedS.times[timedS.count++] = value;
}

void cons_pathcons_end(int monitor, int limit) {
  // The sense is reversed for the store: MONITOR gives 0, a real constraint gives 1.
  if (cons_applies(CONS_PATH)) store_timed_path(monitor ? 0 : 1, limit);
  // The echo copies the statement as written, whatever the checks made of it.
  if (FILE *out = pending_echo()) {
    for (int i = 0; i < timedS.count; ++i) fprintf(out, " (%4.3e)", timedS.times[i]);
    if (monitor) fprintf(out, " %s", kw("MONITOR"));
    if (limit) fprintf(out, " %d", limit);
    fputc('\n', out);
  }
  // Runs even when nothing was echoed, so the words of a dropped statement are freed as well.
  pending_clear();
}

// ---------------------------------------------------------------- other statements

void cons_false_edge(const char *from_inst, const char *from_pin, const char *to_inst,
                     const char *to_pin) {
  // False edges are held by the caller's text pointers, so all four names go through kept; the
  // echo can use the originals.
  if (cons_applies(CONS_FALSEPATH)) SAtime_false_edge(kept(from_inst), kept(from_pin), kept(to_inst), kept(to_pin));
  if (FILE *out = cons_echo(CONS_FALSEPATH))
    fprintf(out, "%s (%s %s %s %s)\n", kw("FALSE_EDGE"), from_inst, from_pin, to_inst, to_pin);
}

void cons_crosstalk(int net1, int net2, int value, int kind) {
  if (cons_applies(CONS_CROSSTALK)) SAtime_crosstalk(net1, net2, value, kind);
  if (FILE *out = cons_echo(CONS_CROSSTALK))
    fprintf(out, "%s %d %d %d %d\n", kw("CROSSTALK"), net1, net2, value, kind);
}

void cons_crosstalk_shield(int net1, int net2, int shield) {
  // This form has its own kind, so it can be applied or echoed independently of the plain
  // CROSSTALK statement.
  if (cons_applies(CONS_SHIELD)) SAtime_crosstalk_shield(net1, net2, shield);
  if (FILE *out = cons_echo(CONS_SHIELD)) {
    fprintf(out, "%s ", kw("CROSSTALK"));
    fprintf(out, "%s %d %d ", kw("SHIELD"), net1, net2);
    fprintf(out, "%s %d\n", kw("USING"), shield);
  }
}

void cons_net_match_start(int cap, const char *net) {
  // Picks the capacitance or the resistance match. The nets that follow through cons_net_match_add
  // must come with the same cap value, as it is not remembered here.
  if (cons_applies(CONS_ANALOG)) (cap ? SAtime_start_net_capmatch : SAtime_start_net_resmatch)(net);
  if (FILE *out = cons_echo(CONS_ANALOG)) fprintf(out, "%s %s\n", kw(cap ? "NET_CAP_MATCH" : "NET_RES_MATCH"), net);
}

void cons_net_match_add(int cap, const char *net) {
  if (cons_applies(CONS_ANALOG)) (cap ? SAtime_add_net_capmatch : SAtime_add_net_resmatch)(net);
  if (FILE *out = cons_echo(CONS_ANALOG)) fprintf(out, " \t%s\n", net);
}

namespace {
// LENGTH_MATCH names its own nets: it is written whenever its kind is
// echoed, not only after a NET statement that left the output state on.
FILE *length_match_echo() { return cons_echo(CONS_NET); }
}  // namespace

// Opens the match set before its nets and pins are added. The echo stays on one line until
// cons_length_match_end writes the tolerance and ends it.
void cons_length_match_start() {
  if (cons_applies(CONS_NET)) SAtime_match_nets_init();
  if (FILE *out = length_match_echo()) fputs(" LENGTH_MATCH", out);
}

void cons_length_match_net(const char *net) {
  if (cons_applies(CONS_NET)) SAtime_match_nets(net);
  if (FILE *out = length_match_echo()) fprintf(out, " %s", net);
}

void cons_length_match_pin(const char *inst, const char *pin) {
  if (cons_applies(CONS_NET)) SAtime_match_pins(inst, pin);
  if (FILE *out = length_match_echo()) fprintf(out, " (%s %s)", inst, pin);
}

void cons_length_match_end(double tolerance) {
  if (cons_applies(CONS_NET)) SAtime_match_nets_tolerance(tolerance);
  if (FILE *out = length_match_echo()) {
    fputs(" TOLERANCE ", out);
    Yscale_out_fp(out, tolerance, YSCALE_NEWLINE);
  }
}

void cons_zsa_time(int required, const char *inst, const char *pin, double value) {
  const char *keyword = required ? "REQUIRED_TIME" : "ARRIVAL_TIME";
  if (cons_applies(CONS_ZSA)) {
    if (pin) {
      SAtime_zsa_times(inst, pin, value, required);
    } else {
      // The split is made on a copy, so the echo below can still write the word whole, as it stood
      // in the file.
      std::string word = inst;
      const char *split = SAtime_sdf(word.data());
      SAtime_zsa_times(word.c_str(), split, value, required);
    }
  }
  if (FILE *out = cons_echo(CONS_ZSA)) {
    if (pin)
      fprintf(out, "%s (%s %s) %4.3e\n", kw(keyword), inst, pin, value);
    else
      fprintf(out, "%s %s %4.3e\n", kw(keyword), inst, value);
  }
}

void cons_zsa_limit(ConsZsaLimit which, double value) {
  // The keywords must stay in the order of ConsZsaLimit, whose value is the index.
  static const char *const keywords[] = {"ARRIVAL_MIN", "REQUIRED_MAX", "SLEWIN"};
  if (cons_applies(CONS_ZSA)) {
    // The two time limits are globals set directly, with the last statement winning; the default
    // slew goes through a call.
    if (which == CONS_ZSA_ARRIVAL_MIN)
      SAtime_arrival_minG = value;
    else if (which == CONS_ZSA_REQUIRED_MAX)
      SAtime_required_maxG = value;
    else
      SAtime_slewin_default(value);
  }
  if (FILE *out = cons_echo(CONS_ZSA)) fprintf(out, "%s %4.3e\n", kw(keywords[which]), value);
}

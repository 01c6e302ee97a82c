// Reading an SDF file: the value texts, the grammar's actions on IOPATH
// delays and PATHCONSTRAINT checks, and the resolution of the names it holds.
#include <cstdlib>
#include <cstring>

#include "physical.h"
#include "satime.h"
#include "sdf_read.h"
#include "sdf_state.h"
#include "structure.h"
#include "sdf.h"
#include "yfile.h"
#include "ygrammar.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytextcursor.h"

// The grammar's parser. read_sdf resets the shared state, hands the text to sdf_scan_start and
// runs this once; the sdf_ actions below then do the work as constructs are recognised. An IOPATH
// goes through sdf_start_iopath, sdf_port and sdf_add_iopath_delay, a path constraint through
// sdf_start, sdf_port and sdf_end_path, and S.mode tells sdf_port which of the two it serves.
int SDF_yyparse();

// One state serves the whole reader, so a second read must not begin while one is running. The
// translation command and its interpreter are set outside read_sdf and stay from one file to the
// next.
SdfState sdf_stateG;

namespace {

SdfState &S = sdf_stateG;

bool is_instance(const std::string &name) { return Ystructure_inst_find(name.c_str()) != nullptr; }

// The table holds the net's index itself in the pointer value. Nets count from 1, which leaves 0
// free to mean that the name is unknown or that there is no table.
int net_index(const std::string &name) {
  if (!net_hash_tableG) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(Yhash_find(net_hash_tableG, name.c_str())));
}

// The candidate character that a name holding the first component offers:
// the character after it, or before it when it ends the name.
char candidate(const char *name, const std::string &part) {
  // Just the first occurrence counts. For the part "top", both "top/u1" and "/top" offer '/',
  // while "top" alone offers nothing. The result is a guess that the caller must prove by a
  // lookup.
  const char *at = strstr(name, part.c_str());
  if (!at) return '\0';
  size_t start = at - name, end = start + part.size(), len = strlen(name);
  if (end < len) return name[end];
  return start > 0 ? name[start - 1] : '\0';
}

// Parts a and b with '/' give "a/b", with lead "/a/b", and with trail "a/b/".
std::string joined(const std::vector<std::string> &parts, char x, bool lead, bool trail) {
  std::string s = lead ? std::string(1, x) : "";
  for (size_t i = 0; i < parts.size(); i++) s += (i ? std::string(1, x) : "") + parts[i];
  if (trail) s += x;
  return s;
}

// The first of the four forms of the path that names an instance, or "".
std::string instance_form(const std::vector<std::string> &parts, char x) {
  for (auto [lead, trail] : {std::pair{false, false}, {false, true}, {true, true}, {true, false}}) {
    std::string s = joined(parts, x, lead, trail);
    if (is_instance(s)) return s;
  }
  return "";
}

// A path of components that names no instance as written: the hierarchy
// character of the netlist (found once from the instance names, compared
// literally) joins its components.
std::string resolve_instance_path(const std::string &path) {
  // A null argument asks for the divider in force, the one sdf_divider sets from the file; its
  // first character splits the path.
  char div = SAtime_divider(nullptr)[0];
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    size_t at = path.find(div, from);
    parts.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (parts.size() < 2 || numinstsG == 0) return path;
  if (!S.hierarchy_char) {
    // A candidate is accepted only if the whole path joined with it names an instance. For the
    // path a/b, an instance "a.b" offers '.', and "a.b" is then found. Instances count from 1.
    for (int i = 1; i <= numinstsG && !S.hierarchy_char; i++) {
      YINST *inst = instarrayG ? instarrayG[i] : nullptr;
      if (!inst || !inst->name) continue;
      char x = candidate(inst->name, parts[0]);
      if (x && !instance_form(parts, x).empty()) S.hierarchy_char = x;
    }
    // With nothing found the character stays unset, so the next unresolved path searches all
    // instances again.
    if (!S.hierarchy_char) return path;
  }
  std::string found = instance_form(parts, S.hierarchy_char);
  // The path comes back as written when no form fits, which lets the caller's message show that
  // name.
  return found.empty() ? path : found;
}

std::string net_form(const std::string &name, char x) {
  for (const std::string &s : {std::string(1, x) + name, name + x, std::string(1, x) + name + x})
    if (net_index(s)) return s;
  return "";
}

std::string resolve_net_name(const std::string &name) {
  if (!S.net_affix_char) {
    // The same kind of search as for instances, with a single character before, after or around
    // the name. For "clk", a net "/clk" offers '/', and net_form confirms it.
    for (int n = 1; n <= numnetsG && !S.net_affix_char; n++) {
      YNET *net = netarrayG ? netarrayG[n] : nullptr;
      if (!net || !net->name) continue;
      char x = candidate(net->name, name);
      if (x && !net_form(name, x).empty()) S.net_affix_char = x;
    }
    if (!S.net_affix_char) return name;
  }
  std::string found = net_form(name, S.net_affix_char);
  return found.empty() ? name : found;
}

// The name after the translation procedure, or with its escapes removed
// unless names are taken literally.
std::string remove_escape_chars(const std::string &name) {
  // The translation procedure replaces the escape handling altogether, in literal mode too.
  // Passing the command and the name as separate words keeps Tcl from substituting or splitting
  // brackets, dollars and spaces in the name.
  if (!S.trans_cmd.empty() && S.interp) {
    Tcl_Obj *words[2] = {Tcl_NewStringObj(S.trans_cmd.c_str(), -1), Tcl_NewStringObj(name.c_str(), -1)};
    // The references keep both words alive during the evaluation and free them afterwards.
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    int code = Tcl_EvalObjv(S.interp, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
    if (code == TCL_OK) return Tcl_GetStringResult(S.interp);
    // The message is printed before the stack trace is fetched, because that second evaluation
    // overwrites the interpreter's result. The name is then used untranslated.
    Ymessage_print2(YMSG_ERROR, "remove_escape_chars", "%s\n", Tcl_GetStringResult(S.interp));
    if (Tcl_Eval(S.interp, "set errorInfo") == TCL_OK)
      Ymessage_print2(YMSG_ERROR, "remove_escape_chars", "stack trace:%s\n", Tcl_GetStringResult(S.interp));
    return name;
  }
  if (bmodeG & SDF_BMODE_LITERAL) return name;
  std::string out;
  for (size_t i = 0; i < name.size(); i++) {
    // The character after a backslash is kept whatever it is: a\[0\] becomes a[0], and a double
    // backslash becomes one. A lone backslash at the end is dropped.
    if (name[i] == '\\' && i + 1 < name.size()) i++;
    else if (name[i] == '\\') continue;
    out += name[i];
  }
  return out;
}

// The cross reference is looked up with the name as written; translation or escape removal follows
// on its result.
std::string mapped(const char *name) {
  int found = 0;
  return remove_escape_chars(crossref_string(name, &found));
}

// The pin of a pseudo driver or load on a net.
YGPIN *pseudo_pin(YINST *inst, const char *net) {
  // A pseudo instance's pin carries the name of its net, so the net name finds it. A null instance
  // gives null.
  for (YGPIN *g = inst ? inst->pins : nullptr; g; g = g->next)
    if (g->mpin && !strcmp(g->mpin->name, net)) return g;
  return nullptr;
}

// With a time scale of 1e-9 and Yscale_delayG at 1e-12, the value 2 becomes 2000.
double scaled(double v) { return S.time_scale > 0 ? v * S.time_scale / Yscale_delayG : v; }

const char *inst_name(YGPIN *p) { return p->inst && p->inst->name ? p->inst->name : ""; }
const char *pin_name(YGPIN *p) { return p->mpin && p->mpin->name ? p->mpin->name : ""; }

}  // namespace

// ---------------------------------------------------------------- texts

namespace {

constexpr size_t kBlock = 1 << 20;

// Hands out space from the current block and moves to the next when the rest is too small: with
// 1048570 bytes used, a request for 10 starts a new block. Adding blocks does not move earlier
// texts, so their pointers hold until the store is reset or cleared.
char *room(size_t n) {
  if (S.block < S.blocks.size() && S.used + n > kBlock) S.block++, S.used = 0;
  if (S.block >= S.blocks.size()) S.blocks.emplace_back(new char[std::max(n, kBlock)]), S.used = 0;
  char *at = S.blocks[S.block].get() + S.used;
  S.used += n;
  return at;
}

// A text of several pieces, kept.
const char *kept(std::initializer_list<std::string_view> pieces) {
  // The count starts at 1 for the closing null character.
  size_t n = 1;
  for (std::string_view p : pieces) n += p.size();
  char *at = room(n), *end = at;
  for (std::string_view p : pieces) end = std::copy(p.begin(), p.end(), end);
  *end = '\0';
  return at;
}

}  // namespace

const char *sdf_keep(std::string_view text) { return kept({text}); }

// Only rewinds: the blocks stay allocated and later texts overwrite them, so no pointer from
// sdf_keep may be used after this.
void sdf_texts_reset() { S.block = S.used = 0; }

// Rewrites the digits in plain form, so "007" becomes "7" and "-0" becomes "0". The text must be
// digits after an optional minus; nothing here checks it.
const char *sdf_integer_text(std::string_view text) {
  char digits[32];
  // Digits past the range wrap around, as the machine's integers do.
  unsigned long long v = 0;
  bool negative = !text.empty() && text[0] == '-';
  for (char c : text.substr(negative)) v = v * 10 + static_cast<unsigned>(c - '0');
  int n = snprintf(digits, sizeof digits, "%lld", static_cast<long long>(negative ? 0 - v : v));
  return sdf_keep({digits, static_cast<size_t>(n)});
}

namespace {

// Whether the number is written as "%.*f" writes it: an optional minus,
// "0" or digits without a leading zero, the point and as many decimals,
// at most 15 digits in all (so the double read back prints the same).
bool printed_form(std::string_view t, int decimals) {
  size_t i = !t.empty() && t[0] == '-', start = i;
  while (i < t.size() && ytext::digit(t[i])) i++;
  const size_t whole = i - start;
  // With two decimals "1.50" passes, while "01.50", ".50" and "1.5" must be printed anew.
  if (whole == 0 || (whole > 1 && t[start] == '0') || i >= t.size() || t[i] != '.') return false;
  size_t point = i++;
  while (i < t.size() && ytext::digit(t[i])) i++;
  return i == t.size() && i - point - 1 == static_cast<size_t>(decimals) && whole + decimals <= 15;
}

}  // namespace

// The result may be the argument itself, so it lives only as long as that text does.
const char *sdf_real_text(const char *number, int decimals) {
  // The scanner's text is kept already: the common case needs no printing.
  if (printed_form(number, decimals)) return number;
  char text[512];
  int n = snprintf(text, sizeof text, "%.*f", decimals, strtod(number, nullptr));
  // snprintf returns the length it wanted to write, which can exceed the buffer; the limit keeps
  // the copy within the characters really there.
  return sdf_keep({text, static_cast<size_t>(std::min<int>(n, sizeof text - 1))});
}

const char *sdf_triple(const char *min, const char *typ, const char *max) { return kept({min, ":", typ, ":", max}); }

const char *sdf_join(std::initializer_list<const char *> values) {
  std::string s;
  for (const char *v : values) s += (s.empty() ? "" : " ") + std::string(v);
  return sdf_keep(s);
}

// ---------------------------------------------------------------- actions

void sdf_divider(const char *hchar) { SAtime_divider(hchar); }

void sdf_time_scale(const char *text) {
  double scale = calc_time_scale(text);
  // A text that cannot be read, or a scale of 0, leaves the earlier scale in force.
  if (scale > 0)
    S.time_scale = scale;
  else
    Ymessage_print2(YMSG_ERROR, "sdf_time_scale", "Invalid time scale on line:%d\n", S.line);
}

void sdf_start_cell(const char *celltype) {
  // The name is copied out before the texts are reset below, since they may be overwritten from
  // then on. Quotes are dropped: "INV" in quotes and INV bare give the same name.
  std::string name = celltype[0] == '"' ? celltype + 1 : celltype;
  name = name.substr(0, name.find('"'));
  sdf_texts_reset();  // nothing kept before the cell is used again
  // An unknown model leaves S.model null, and sdf_add_iopath_delay then ignores the cell's delays
  // without further messages.
  S.model = Ystructure_model_find(name.c_str());
  if (!S.model)
    Ymessage_print2(YMSG_WARNING, "sdf_start_cell", "Couldn't find model:%s in library description\n",
                    name.c_str());
}

void sdf_start_iopath() {
  // In this mode sdf_port stores plain pin names, the first as the start of the arc and the next
  // as its end.
  S.mode = 2;
  S.first_port = true;
}

void sdf_add_iopath_delay(const char *values) {
  if (!S.model) return;
  Ystructure_model_setup(S.model, S.model, nullptr, nullptr);
  YMPIN *from = nullptr, *to = nullptr;
  for (YMPIN *p = S.model->pins; p; p = p->next) {
    if (!from && S.from_pin == p->name) from = p;
    if (!to && S.to_pin == p->name) to = p;
  }
  if (!from || !to) {
    Ymessage_print2(YMSG_ERROR, "sdf_add_iopath_delay", "Could not find pin:%s in model:%s\n",
                    (!from ? S.from_pin : S.to_pin).c_str(), S.model->name);
    return;
  }
  // Rise from the first value, fall from the second (or the first again).
  char field[2][256] = {};
  int n = 0;
  // Splits off at most two values and ignores the rest: "1:2:3 4:5:6 7" gives 1:2:3 and 4:5:6. The
  // zeroed fields end each copy, and a value is cut at 255 characters.
  for (const char *p = values + strspn(values, " \t\n"); *p && n < 2; p += strspn(p, " \t\n")) {
    size_t len = strcspn(p, " \t\n");
    memcpy(field[n++], p, std::min(len, sizeof field[0] - 1));
    p += len;
  }
  if (n == 0) return;
  // With a single value n is 1, so fall reads the same field as rise.
  double rise = scaled(Yreadpar_time(field[0])), fall = scaled(Yreadpar_time(field[n - 1]));
  for (YDELAY *arc = from->delays; arc; arc = arc->next) {
    if (arc->to != to) continue;
    double factor = Yscale_delayG / Yscale_norm_resG / Yscale_norm_capG;
    // An existing arc is only ever raised: a stored rise of 3 stays 3 when 2 arrives. Repeated
    // entries for a pin pair therefore keep the largest value of each edge. The first arc to the
    // pin takes the values, and a new arc is made only when none exists.
    arc->rise = static_cast<float>(std::max<double>(arc->rise, factor * rise));
    arc->fall = static_cast<float>(std::max<double>(arc->fall, factor * fall));
    return;
  }
  Ystructure_delay_init(from->name, to->name, 4);
  Ystructure_delay_risetime(rise);
  Ystructure_delay_falltime(fall);
  Ystructure_delay_end();
  S.mode = 0;
}

// Opens a path that sdf_end_path must close; the ports named in between collect in S.ports.
void sdf_start() {
  S.first_port = true;
  S.ports.clear();
  SAtime_start_path();
  SAtime_defer_path(0);
  S.mode = 1;
}

void sdf_port(const char *id) {
  if (S.mode == 2) {
    (S.first_port ? S.from_pin : S.to_pin) = id;
    S.first_port = false;
    return;
  }
  if (S.mode != 1) return;
  std::string text = id;
  // SAtime_sdf gets a writable copy, and the instance name is read from that copy after the call,
  // so the two steps must keep this order. A null result means the text names a net, not a pin.
  char *pin = SAtime_sdf(text.data());
  std::string name = mapped(text.c_str());
  if (pin) {
    // The name is tried as written first; the search over the netlist's names runs only on a miss.
    if (!is_instance(name)) name = resolve_instance_path(name);
    if (YGPIN *g = SAtime_pp_to_pin(name.c_str(), pin))
      S.ports.push_back(g);
    else
      Ymessage_print2(YMSG_ERROR, "sdf_add_port", "Failed to find:%s in design @ line:%d\n", name.c_str(), S.line);
  } else if (!net_hash_tableG) {
    Ymessage_print2(YMSG_ERROR, "sdf_add_port", "Must read in a netlist first!\n");
  } else {
    if (!net_index(name)) name = resolve_net_name(name);
    if (!net_index(name)) {
      Ymessage_print2(YMSG_ERROR, "sdf_add_port", "Net:%s not found netlist @line:%d!\n", name.c_str(), S.line);
    } else {
      // A net as first port stands for an external driver, and any later net for an external load.
      YINST *pseudo = S.first_port ? SAtime_add_source(name.c_str(), -1, -1) : SAtime_add_load(name.c_str(), -1, -1);
      if (YGPIN *g = pseudo_pin(pseudo, name.c_str())) S.ports.push_back(g);
    }
  }
  // Cleared even if the port was not found, so a net named second still counts as a load.
  S.first_port = false;
}

// Turns the ports into driver and load pairs. If the first two share a net they form the first
// pair. Otherwise the path starts at a load pin: for B/A, B/Z, C/A, C/Z it gets an external source
// to B/A, then B/Z to C/A, then C/Z to an external load. With fewer than two ports no pair is
// added, but the path is still ended.
void sdf_end_path(const char *first, const char *second) {
  std::vector<YGPIN *> &p = S.ports;
  auto add = [](YGPIN *a, YGPIN *b) { SAtime_add_pp_to_path(inst_name(a), pin_name(a), inst_name(b), pin_name(b)); };
  // The external driver or load on a pin's net; none for an unconnected pin.
  auto pseudo_on = [](YGPIN *g, bool source) -> YGPIN * {
    if (g->net < 1 || g->net > numnetsG || !netarrayG[g->net]) return nullptr;
    const char *net = netarrayG[g->net]->name;
    return pseudo_pin(source ? SAtime_add_source(net, -1, -1) : SAtime_add_load(net, -1, -1), net);
  };
  if (p.size() >= 2) {
    size_t j;
    if (p[0]->net == p[1]->net) {
      add(p[0], p[1]);
      j = 2;
    } else {
      if (YGPIN *s = pseudo_on(p[0], true)) add(s, p[0]);
      j = 1;
    }
    for (; j + 1 < p.size(); j += 2) {
      // A pair on different nets is reported and left out, and the pairs after it are still added.
      if (p[j]->net == p[j + 1]->net)
        add(p[j], p[j + 1]);
      else
        Ymessage_print2(YMSG_ERROR, "sdf_end_path", "Driver(%s %s) does not connect to load (%s %s)\n",
                        inst_name(p[j]), pin_name(p[j]), inst_name(p[j + 1]), pin_name(p[j + 1]));
    }
    // One port left over is a driver whose load lies outside the design.
    if (j + 1 == p.size())
      if (YGPIN *l = pseudo_on(p[j], false)) add(p[j], l);
  }
  // A single value is the upper bound with a lower bound of 0; two values are lower and upper.
  double lower = second ? Yreadpar_time(first) : 0, upper = Yreadpar_time(second ? second : first);
  SAtime_end_path(scaled(lower), scaled(upper), 1, 3, 0);
  S.mode = 0;
}

void sdf_unknown_check(const char *name) {
  // insert tells whether the name is new, which limits the warning to one per check name and file.
  if (S.unknown_checks.insert(name).second)
    Ymessage_print2(YMSG_WARNING, "read_sdf", "Timing check %s is not read: passed over (first on line %d).\n",
                    name, S.line);
}

void sdf_report_syntax(const char *text) {
  Ygrammar_report("readckt", S.file.c_str(), S.line, sdf_token_text(), text);
}

// ---------------------------------------------------------------- the read

int read_sdf(const char *path) {
  S.file = path;
  FILE *fp = Yfile_open(path, "Zr", YFILE_REPORT);
  if (!fp) return -1;
  // The whole text is in memory and the file closed before parsing starts, so a syntax error
  // leaves no file open.
  std::string text;
  ytext::read_all(fp, text);
  Yfile_close(fp);
  S.line = 1;
  S.mode = 0;
  S.model = nullptr;
  S.time_scale = 1.0;
  S.unknown_checks.clear();
  if (Yscale_precisionG < 0) Yscale_precisionG = 1.0;
  // The path store must exist before the first path action. It is made only when missing, which
  // keeps the constraints already in it.
  if (!SAtime_path_tree()) SAtime_init_nets();
  sdf_scan_start(text);
  int result = SDF_yyparse() ? 1 : 0;
  S.blocks.clear();
  // Must go with the clearing of the blocks: room adds one block at a time, so a block index left
  // over from before would point past the end.
  sdf_texts_reset();
  S.ports.clear();
  return result;
}

void sdf_trans_cmd(Tcl_Interp *interp, const char *name) {
  S.interp = interp;
  // The command must already exist in the interpreter when it is set here; otherwise, or with a
  // null name, translation is off. The interpreter is kept and has to outlive the reads that use
  // it.
  S.trans_cmd = name && interp && Tcl_FindCommand(interp, name, nullptr, 0) ? name : "";
}

int sdf_line() { return S.line; }

double calc_time_scale(const char *text) {
  // The whole text: a long one (padding, many digits) is read to its unit.
  const std::string s = text;
  size_t at = s.find_first_of("0123456789");
  if (at == std::string::npos) return -1;
  size_t end = s.find_first_not_of("0123456789.", at);
  // A number with nothing after it has no unit and is refused.
  if (end == std::string::npos) return -1;
  double number = atof(s.substr(at, end - at).c_str());
  // The first letter of the unit decides, so "100p" and "100ps" both give 100 * 1e-12 = 1e-10.
  switch (s[end]) {
    case 'n': return number * 1e-9;
    case 'p': return number * 1e-12;
    case 'u': return number * 1e-6;
    default: return -1;
  }
}

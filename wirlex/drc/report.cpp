// The verifier's findings: the violation store, the net sets, the printed
// position lines and the text of one violation as the window shows it.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "planes.h"
#include "verify.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yscale.h"

// Keeps the verifier's findings and turns them into text. A check takes a record from
// verify_new_violation, fills in the shapes, layer numbers and references its kind uses, and hands
// it to verify_store_add, which looks up the layer records and files it under an area such as
// calc_error_area makes. Later verify_violation_text goes by the code to know what those
// references mean and builds the text from shared pieces, while reduce_errors counts the spacing
// findings that a closer one makes redundant. The global store starts null, and drc_database_clean
// frees it and sets it back to null.
drc_database *drcG = nullptr;

namespace {

constexpr double kTie = 0.00001;

// The store reads a layer id through a record per layer.
drc_layer *layer_record(int index) {
  // The records are built once and again when the layer count changes. Findings keep pointers into
  // this vector, so those pointers hold as long as the count stays the same.
  static std::vector<drc_layer> records;
  RouterTech *t = router_tech();
  if (records.size() != static_cast<size_t>(t->nlayers + 1)) {
    records.assign(t->nlayers + 1, drc_layer{nullptr, 0});
    for (int i = 1; i <= t->nlayers; i++) records[i].id = t->layer_id[i];
  }
  // Layer numbers start at 1; a finding that leaves its second layer at 0 gets a null record for
  // it.
  return index >= 1 && index <= t->nlayers ? &records[index] : nullptr;
}

// The attribute lets the compiler check the arguments against the format string at each call.
std::string format(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *f, ...) {
  va_list a, b;
  va_start(a, f);
  // The first vsnprintf, which just measures the text, uses up its argument list, so the second
  // one needs a copy taken beforehand.
  va_copy(b, a);
  int n = vsnprintf(nullptr, 0, f, a);
  va_end(a);
  std::string out(n, '\0');
  vsnprintf(out.data(), n + 1, f, b);
  va_end(b);
  return out;
}

std::string area_text(double x) {
  char buffer[64];
  return Yscale_out_area(buffer, x, 0);
}

const char *layer_name(int index) { return router_layer_name(index); }

int data_net(const void *data) { return data ? static_cast<const TILEDATA *>(data)->net : 0; }

const char *net_name(int net, int kind) {
  // Net numbers outside the netlist, 0 among them, have no name to look up; what stands in for it
  // depends on the kind of finding.
  if (net < 1 || net > numnetsG) return kind == VIO_INTRASPACE ? "unknown" : "Obstacle";
  return full_netname(net);
}

const char *kind_text(const RouterViolation *v) {
  // The code is the index into this table, so the texts must stay in the order of the VIO codes. A
  // new kind needs its text at its own code, and the bound on VIO_MINJOG below has to move if it
  // comes last.
  static const char *const kTexts[] = {"",
                                       "WIRE WIDTH VIOLATION",
                                       "WIRE SPACING VIOLATION",
                                       "SAMENET SPACING VIOLATION",
                                       "SAMENET CUTSIZE VIOLATION",
                                       "WIRE EXTENSION VIOLATION",
                                       "KEEPOUT VIOLATION",
                                       "WIRE BLOATING VIOLATION",
                                       "UNUSED PIN SHORT",
                                       "INTRA NET SPACING VIOLATION",
                                       "OFFGRID VIOLATION",
                                       "EDGE SPACING VIOLATION",
                                       "WIDE WIRE SPACING VIOLATION",
                                       "INTERLAYER SPACING VIOLATION",
                                       "MINIMUM AREA VIOLATION",
                                       "VIA COVER VIOLATION",
                                       "VIA SHORT VIOLATION",
                                       "PIN SHORT VIOLATION",
                                       "DIFFNET SPACING VIOLATION",
                                       "FORBIDDEN SPACING VIOLATION",
                                       "MINIMUM ENCLOSED AREA VIOLATION",
                                       "ANTENNA LAYER AREA RATIO VIOLATION",
                                       "",
                                       "MINIMUM JOG VIOLATION"};
  return v->code >= 1 && v->code <= VIO_MINJOG ? kTexts[v->code] : "";
}

YRECT shape1(const RouterViolation *v) { return {v->x1, v->y1, v->x2, v->y2}; }

std::string position(const char *label, const YRECT &r) {
  return format("%sPosition  : (%s %s) (%s %s)\n", label, verify_length(r.x1).c_str(), verify_length(r.y1).c_str(),
                verify_length(r.x2).c_str(), verify_length(r.y2).c_str());
}

// H1: one shape.
std::string one_shape(const RouterViolation *v, int net, const char *text = nullptr) {
  // A caller can give its own heading, as samenet_text does to tell the same-net rule from the
  // stack rule; otherwise the code picks it.
  return format("ERROR type: %s\nNet       : %s  (%d)\nLayer     : %s\n", text ? text : kind_text(v),
                net_name(net, v->code), net, layer_name(v->rlayer1)) +
         position("", shape1(v));
}

// The first shape's header of two (H2) without the second.
std::string first_of_two(const RouterViolation *v, int net1) {
  return format("ERROR type: %s\nNet 1     : %s  (%d)\nLayer     : %s\n", kind_text(v), net_name(net1, v->code), net1,
                layer_name(v->rlayer1)) +
         position("", shape1(v));
}

std::string required(double x) { return format("Required  : %s\n", verify_length(x).c_str()); }

std::string area_lines(const RouterViolation *v, double needed) {
  // The found area comes from the finding's value and not from width times height, so the three
  // need not agree for a shape that is not a plain rectangle.
  return format("Width     : %s\nHeight    : %s\nArea      : %s\nRequired  : %s\n", verify_length(v->x2 - v->x1).c_str(),
                verify_length(v->y2 - v->y1).c_str(), area_text(v->value).c_str(), area_text(needed).c_str());
}


// H2 and N2: two shapes; the second's layer printed as `layer2`.
std::string two_shapes(const RouterViolation *v, int net1, int net2, int layer2) {
  // The second layer is a parameter because the kinds within one layer pass rlayer1 for both
  // shapes, while the interlayer kind passes rlayer2.
  return format("ERROR type: %s\nNet 1     : %s  (%d)\nLayer     : %s\n", kind_text(v), net_name(net1, v->code), net1,
                layer_name(v->rlayer1)) +
         position("", shape1(v)) +
         format("Net 2     : %s  (%d)\nLayer     : %s\n", net_name(net2, v->code), net2, layer_name(layer2)) +
         position("", v->shape2);
}

std::string distances(const RouterViolation *v) {
  // The distance is signed: x from 0 to 2 against 5 to 6 gives 5 - 2 = 3, while 0 to 2 against 1
  // to 3 gives 1 - 2 = -1, an overlap of 1. The forbidden spacing text and reduce_errors clamp
  // theirs at 0 instead.
  double dx = std::max(v->x1, v->shape2.x1) - std::min(v->x2, v->shape2.x2);
  double dy = std::max(v->y1, v->shape2.y1) - std::min(v->y2, v->shape2.y2);
  return format("X distance: %s\nY distance: %s\n", verify_length(dx).c_str(), verify_length(dy).c_str());
}

// The same-net and stack rules: the second shape follows as its own lines.
std::string samenet_text(const RouterViolation *v, int n1, int n2) {
  auto *rule = static_cast<const SpacingRule *>(v->ref);
  // Either the rule says so or the two nets are equal, which includes two shapes that both have
  // net 0.
  const bool samenet = (rule && rule->samenet) || n1 == n2;
  std::string text = one_shape(v, n1, samenet ? "SAMENET SPACING VIOLATION" : "STACK SPACING VIOLATION");
  if (n2 != n1) text += format("Net       : %s  (%d)\n", net_name(n2, v->code), n2);
  text += format("Layer     : %s\n", layer_name(v->rlayer2)) + position("", v->shape2) + distances(v);
  const double sx = rule ? rule->values[0] : 0, sy = rule ? rule->values[1] : 0;
  const int stack = rule ? rule->stack : 0;
  // The vertical value gets its own line when it differs from the horizontal one by 1e-5 or more;
  // below that the two count as the same rule value.
  if (std::fabs(sx - sy) >= kTie)
    return text + format("Required  : %s\nVertically : %s\nStackable : %d\n", verify_length(sx).c_str(),
                         verify_length(sy).c_str(), stack);
  return text + format("Required  : %s\nStackable : %d\n", verify_length(sx).c_str(), stack);
}

std::string forbidden_text(const RouterViolation *v, int n1, int n2) {
  std::string text = two_shapes(v, n1, n2, v->rlayer1);
  const double dx = std::max(0.0, std::max(v->x1, v->shape2.x1) - std::min(v->x2, v->shape2.x2));
  const double dy = std::max(0.0, std::max(v->y1, v->shape2.y1) - std::min(v->y2, v->shape2.y2));
  text += format("X distance: %s\nY distance: %s\nIllegal spacings :", verify_length(dx).c_str(), verify_length(dy).c_str());
  if (auto *z = static_cast<const ZoneSet *>(v->ref)) {
    double lo, hi;
    // The flag is 1 on the first call to start the enumeration and 0 on the later ones to go on; a
    // null answer ends it.
    for (void *e = Yinterval_enumerate2(z->zones, 1, &lo, &hi); e; e = Yinterval_enumerate2(z->zones, 0, &lo, &hi))
      text += format(" (%s %s)", verify_length(lo).c_str(), verify_length(hi).c_str());
  }
  return text + "\n";
}

std::string required_pair(double x, double y) {
  if (std::fabs(x - y) >= kTie)
    return format("Required  : %s VERTICAL %s\n", verify_length(x).c_str(), verify_length(y).c_str());
  return format("Required  : %s\n", verify_length(x).c_str());
}

// The spacing the first shape needs, raised to the second net's own.
std::string required_spacing(const RouterViolation *v) {
  YRECT s = shape1(v);
  double sp[4];
  // The four values belong to the left, bottom, right and top sides, as the bloat test uses them;
  // the left one stands for the horizontal spacing and the bottom one for the vertical.
  spacing_table_rect(&s, v->rlayer1, data_net(v->data1), sp, 0);
  double x = sp[0], y = sp[1];
  int other = data_net(v->data2);
  if (other >= 1 && other <= numnetsG && (netarrayG[other]->flags & 0x4)) {
    // The net's own spacing can raise the requirement but not lower it: against a table value of
    // 0.2, an own spacing of 0.3 prints 0.3 and one of 0.1 leaves 0.2.
    x = std::max(x, special_net_spacing(other, v->rlayer1));
    y = std::max(y, special_net_spacing_vert(other, v->rlayer1));
  }
  return required_pair(x, y);
}

std::string width_lines(const RouterViolation *v) {
  int net = data_net(v->data1);
  int l = v->rlayer1;
  RouterTech *t = router_tech();
  double w = t->width[l], wv = t->width_vert[l];
  if (net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH))
    w = special_net_width(net, l), wv = special_net_width_vert(net, l);
  return format("Width     : %s\nHeight    : %s\n", verify_length(v->x2 - v->x1).c_str(),
                verify_length(v->y2 - v->y1).c_str()) +
         required_pair(w, wv);
}

}  // namespace

std::string verify_length(double x) {
  char buffer[64];
  return Yscale_out_string(buffer, x, 0);
}

// The record size given here is what lets verify_new_violation treat the store's records as
// RouterViolation.
drc_database *verify_store_init() { return verify_drc_database_init_sized(sizeof(RouterViolation)); }

RouterViolation *verify_new_violation(drc_database *store, int kind) {
  auto *v = static_cast<RouterViolation *>(verify_drc_database_vio(store));
  if (v) v->code = kind;
  return v;
}

// The layer numbers must be set before this call, since both layer records are looked up from them
// here. The area is what the finding is filed under and may differ from the finding's own
// rectangle.
void verify_store_add(drc_database *store, const YRECT *area, RouterViolation *v) {
  v->layer1 = layer_record(v->rlayer1);
  // The area kinds keep the net in their second layer word.
  v->layer2 = v->code == VIO_MINENCLOSED || v->code == VIO_ANTENNA ? nullptr : layer_record(v->rlayer2);
  verify_drc_database_add(store, area, v);
}

void drc_database_clean() {
  verify_drc_database_free(drcG);
  drcG = nullptr;
}

// Answers the overlap of two rectangles, or the gap between them on an axis where they are apart.
// For x from 0 to 2 and 5 to 6 the larger start is 5 and the smaller end is 2, and swapping them
// gives the gap from 2 to 5. Rectangles that touch at 2 give 2 to 2 + eps, so the area keeps some
// thickness.
void calc_error_area(const YRECT *a, const YRECT *b, YRECT *out) {
  const double eps = router_tech()->eps;
  auto axis = [eps](double &lo, double &hi) {
    if (std::fabs(lo - hi) < kTie)
      hi = lo + eps;
    else if (lo > hi)
      std::swap(lo, hi);
  };
  // The result is built in a local first, so the output may be one of the two inputs.
  YRECT r{std::max(a->x1, b->x1), std::max(a->y1, b->y1), std::min(a->x2, b->x2), std::min(a->y2, b->y2)};
  axis(r.x1, r.x2);
  axis(r.y1, r.y2);
  *out = r;
}

// Counts the redundant findings and leaves the store as it is. Suppose A between tiles 1 and 2 has
// gap 0.3 and B between tiles 2 and 3 has 0.2: B displaces A, which counts 1. If C between tiles 3
// and 4 follows with 0.2, it ties with B and is dropped, which makes 2.
int reduce_errors(drc_database *store) {
  // The closest finding of a kind stays filed under each of its tiles.
  std::map<std::pair<int, const void *>, const RouterViolation *> closest;
  int redundant = 0;
  auto gap = [](const RouterViolation *v) {
    const double dx = std::max(0.0, std::max(v->x1, v->shape2.x1) - std::min(v->x2, v->shape2.x2));
    const double dy = std::max(0.0, std::max(v->y1, v->shape2.y1) - std::min(v->y2, v->shape2.y2));
    return std::sqrt(dx * dx + dy * dy);
  };
  // The store's elements are counted from 1.
  for (int i = 1; i <= verify_drc_database_size(store); i++) {
    auto *s = static_cast<const RouterViolation *>(store->violations->elements[i]);
    if (s->code != VIO_SPACING && s->code != VIO_INTRASPACE) continue;
    bool dropped = false;
    for (const void *tile : {s->ref, s->ref2}) {
      // The code is part of the key, so plain and intra-net spacing findings do not displace each
      // other.
      auto q = closest.find({s->code, tile});
      if (q == closest.end()) continue;
      // On a tie the finding filed earlier stays.
      if (gap(q->second) <= gap(s)) {
        dropped = true;
        break;
      }
      // Erasing the entry ends the iterator, so the finding is kept in its own pointer for the
      // second erase. Both of its tiles must let go of it, or it could be met and counted again
      // through the other one.
      const RouterViolation *old = q->second;
      redundant++;
      closest.erase({old->code, old->ref});
      closest.erase({old->code, old->ref2});
    }
    if (dropped) {
      redundant++;
      continue;
    }
    closest[{s->code, s->ref}] = s;
    closest[{s->code, s->ref2}] = s;
  }
  return redundant;
}

void verify_add_net(NetSet *nets, int net) {
  // A null set is allowed, so checks can call this whether or not their caller collects nets; net
  // 0 and other numbers outside the netlist are left out.
  if (nets && net >= 1 && net <= numnetsG) nets->insert(net);
}

void verify_print_position(const YRECT &r, bool conflict) {
  Ymessage_print2(YMSG_ERROR, nullptr, "%s:(%s,%s) (%s %s)\n", conflict ? "  conflict position" : "           position",
                  verify_length(r.x1).c_str(), verify_length(r.y1).c_str(), verify_length(r.x2).c_str(),
                  verify_length(r.y2).c_str());
}

// One of the two bits in the mask is enough.
bool verify_global_net(int net) { return net >= 1 && net <= numnetsG && (netarrayG[net]->flags & 0xc00); }

// The code decides how the shared fields are read: ref may be a via, a rule, a zone set or a plain
// number, and rlayer2 a layer or a net. A check that fills a finding and the case here that prints
// it have to agree on this, so change them together.
std::string verify_violation_text(const RouterViolation *v, int index, int total) {
  std::string text;
  const int n1 = data_net(v->data1), n2 = data_net(v->data2);
  switch (v->code) {
    case VIO_WIDTH: text = one_shape(v, n1) + width_lines(v); break;
    case VIO_SPACING:
    case VIO_INTRASPACE: text = two_shapes(v, n1, n2, v->rlayer1) + distances(v) + required_spacing(v); break;
    case VIO_CUTSIZE: {
      // The required size is the cut rectangle of the via type kept in ref; without a via it
      // prints as zero.
      auto *via = static_cast<const RouterVia *>(v->ref);
      double w = via ? via->cut_rect.x2 - via->cut_rect.x1 : 0, h = via ? via->cut_rect.y2 - via->cut_rect.y1 : 0;
      text = one_shape(v, n1) + format("Found     : (%s x %s)\nRequired  : (%s x %s)\n",
                                       verify_length(v->x2 - v->x1).c_str(), verify_length(v->y2 - v->y1).c_str(),
                                       verify_length(w).c_str(), verify_length(h).c_str());
      break;
    }
    case VIO_KEEPOUT: text = two_shapes(v, n1, n2, v->rlayer1) + distances(v) + "\n"; break;
    case VIO_BLOAT:
      text = format("ERROR type: %s\nNet 1     : %s  (%d)\nLayer     : %s\n", kind_text(v), net_name(n1, v->code), n1,
                    layer_name(v->rlayer1)) +
             position("", shape1(v));
      break;
    case VIO_UNUSED_PIN: {
      // For this kind the message holds the three names of the pin and not a printable text.
      auto *names = reinterpret_cast<const UnusedPinNames *>(v->message.text);
      text = one_shape(v, n1) +
             format("Position2 : (%s %s) (%s %s)\n", verify_length(v->shape2.x1).c_str(),
                    verify_length(v->shape2.y1).c_str(), verify_length(v->shape2.x2).c_str(),
                    verify_length(v->shape2.y2).c_str());
      if (names)
        text += format("Instance  : %s\nPin name  : %s\nPort name : %s\n", names->instance, names->pin, names->port);
      break;
    }
    case VIO_OFFGRID:
    case VIO_VIA_COVER: text = one_shape(v, n1); break;
    case VIO_SAMENET: text = samenet_text(v, n1, n2); break;
    case VIO_EXTENSION: {
      auto *via = static_cast<const RouterVia *>(v->ref);
      text = format("ERROR type: %s\nNet       : %s  (%d)\nLayer     : %s\nVia       : %s\n", kind_text(v),
                    net_name(n1, v->code), n1, layer_name(v->rlayer1), via && via->name ? via->name : "") +
             position("", shape1(v));
      break;
    }
    case VIO_EDGE:
    case VIO_DIFFNET: {
      auto *rule = static_cast<const SpacingRule *>(v->ref);
      const double s = rule ? rule->values[0] : 0;
      // A second layer of 0 means the finding has no second shape, so the text has just the first
      // one and no distances.
      text = v->rlayer2 ? two_shapes(v, n1, n2, v->rlayer1) + distances(v) + required(s) : first_of_two(v, n1) + required(s);
      break;
    }
    case VIO_WIDE:
      text = two_shapes(v, n1, n2, v->rlayer1) + distances(v) +
             required(v->ref3 ? static_cast<const WideRule *>(v->ref3)->spacing : 0);
      // The wide wire rule is kept in ref3, where the other rule kinds use ref.
      break;
    case VIO_INTERLAYER:
      text = two_shapes(v, n1, n2, v->rlayer2) + distances(v) +
             required(v->ref ? static_cast<const SpacingRule *>(v->ref)->values[0] : 0);
      break;
    case VIO_FORBIDDEN: text = forbidden_text(v, n1, n2); break;
    case VIO_MINAREA: {
      RouterTech *t = router_tech();
      text = one_shape(v, n1) + area_lines(v, t->min_area ? t->min_area[v->rlayer1] : 0);
      break;
    }
    case VIO_MINENCLOSED:
      // Here rlayer2 is the net number, which is why verify_store_add gives the finding no second
      // layer record, and data1 points to the required area.
      text = one_shape(v, v->rlayer2) + area_lines(v, v->data1 ? *static_cast<const double *>(v->data1) : 0);
      break;
    case VIO_MINJOG: {
      RouterTech *t = router_tech();
      // The value is the jog length that verify_minjog stored: the shorter side of the last
      // failing jog area it met on the tile.
      text = one_shape(v, n1) + format("\nJog       : %s\nRequired  : %s\n", verify_length(v->value).c_str(),
                                       verify_length(t->min_jog ? t->min_jog[v->rlayer1] : 0).c_str());
      break;
    }
    case VIO_PIN_SHORT: {
      // The two data pointers are pins here and not tiles, as verify_pin_shorts stores them, so
      // the nets come from the pins.
      auto *a = static_cast<const YGPIN *>(v->data1), *b = static_cast<const YGPIN *>(v->data2);
      text = two_shapes(v, a ? a->net : 0, b ? b->net : 0, v->rlayer1);
      break;
    }
    case VIO_VIA_SHORT: {
      // The reference is the other net's number itself, stored in the pointer, and must not be
      // followed.
      int other = static_cast<int>(reinterpret_cast<intptr_t>(v->ref));
      text = format("ERROR type: %s\nNet       : %s  (%d)\nShort     : %s  (%d)\nLayer     : %s\n", kind_text(v),
                    net_name(n1, v->code), n1, net_name(other, v->code), other, layer_name(v->rlayer1)) +
             position("", shape1(v));
      break;
    }
    case VIO_ANTENNA: {
      // As with the enclosed area, the second layer word carries the net.
      int net = v->rlayer2;
      text = format("ERROR type   : %s\nNet          : %s  (%d)\nLayer        : %s\n", kind_text(v),
                    net_name(net, v->code), net, layer_name(v->rlayer1)) +
             format("Position     : (%s %s) (%s %s)\n", verify_length(v->x1).c_str(), verify_length(v->y1).c_str(),
                    verify_length(v->x2).c_str(), verify_length(v->y2).c_str()) +
             format("Routing Area : %s\nGate Area    : %s\nRatio        : %.1f\nRequired     : %.1f\n",
                    area_text(v->metal_area).c_str(), area_text(v->gate_area).c_str(), v->value,
                    static_cast<double>(v->required));
      break;
    }
    default:
      // Codes past the last built-in kind bring their own finished text, cut here to 1021
      // characters; a code with neither a case nor a text gets the fallback line.
      if (v->code > VIO_MINJOG && v->message.text)
        text = std::string(v->message.text).substr(0, 1021);
      else
        text = "unimplemented\n";
      break;
  }
  // The counter line goes in front of every kind's text, so the cases above leave it out.
  return format("            %d out of %d\n", index, total) + text;
}

// Switchbox cells: each routing region written as a cell "SBOX:R<n>" whose
// pins are the crossings the decomposition fixed on its sides and the net
// pins that end in it, bound to the nets "<net>:<n>", so that the detail
// router can route region by region; a channel between rows on both sides
// is a virtual region "VREGION:R<n>" with its crossings alone.  The cells
// live only while the detail router's input files are written.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "ymessage.h"
#include "ystructure.h"
#include "ystructure_net.h"
#include "ytechno.h"

namespace {

int nearest(double v) { return static_cast<int>(std::lround(v)); }

struct BOXPIN {
  int x, y;   // on the region's side, or where the net's pin is
  int layer;  // routing index
  int net;
  std::string name;
};

struct MADE {
  YMODEL *model;
  YINST *inst;
};
std::vector<MADE> madeG;
int first_added_netG;

// The pins of the nets that end in each region, "P<k>" numbered over the
// whole design in net and segment order.  The ends of plain segments count
// too: a net routed within one region is routed in that region's switchbox.
// A pin that ends two segments is one pin of its switchbox.
std::vector<std::vector<BOXPIN>> net_pins() {
  std::vector<std::vector<BOXPIN>> pins(num_regsG + 1);
  int count = 0;
  std::set<std::pair<YGPIN *, int>> seen;
  for (int net = 1; net <= numnetsG; net++)
    for_each_pin_end(net, [&](YGPIN *pin, int port) {
      if (!seen.insert({pin, port}).second) return;
      int x, y;
      const int region = pin_box(pin, port, &x, &y);
      int layer = pin->mpin ? port_layer(pin->mpin, port) : 0;
      if (layer < 1 || layer > techG->num_routing) layer = first_hlayer();
      layer = feed_layer(pin, layer);
      count++;
      if (region >= 1 && region <= num_regsG) pins[region].push_back({x, y, layer, net, "P" + std::to_string(count)});
    }, true);
  return pins;
}

// A square port of half side h around the point, relative to (cx, cy).
void square_port(const BOXPIN &p, double h, int cx, int cy) {
  Ystructure_port_name(p.name.c_str());
  Ystructure_port_init(YPORTKIND_PORT);
  Ystructure_port_layer(techG->layer_of_index[p.layer]);
  const double x1 = nearest(p.x - h - cx), y1 = nearest(p.y - h - cy), x2 = nearest(p.x + h - cx),
               y2 = nearest(p.y + h - cy);
  for (auto [x, y] : {std::pair{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}}) Ystructure_port_add(x, y);
  Ystructure_port_end();
}

void build_switchbox(int region, const std::vector<BOXPIN> &ends) {
  const RREGION *r = regionsG[region];
  const bool virtual_region = r->flags & REGION_VIRTUAL;
  const int x1 = nearest(r->x1), y1 = nearest(r->y1), x2 = nearest(r->x2), y2 = nearest(r->y2);
  // Side pins, side by side (left, right, bottom, top), layer by layer.
  static const char *const kSides[] = {"left", "right", "bottom", "top"};
  std::vector<BOXPIN> pins;
  for (int side = 0; side < 4; side++) {
    int count = 0;
    for (int layer = 1; layer < static_cast<int>(r->details.size()); layer++) {
      const bool along_x = techG->direction[layer] & 1;
      if (along_x != (side < 2)) continue;
      const double h = techG->half_width[layer];
      const bool low = side % 2 == 0;
      for (const RDETAIL &e : r->details[layer]) {
        for (const RCROSSING &c : e.crossings) {
          if (c.side != (low ? 1 : 2)) continue;
          if (!c.placed) {
            Ymessage_print2(YMSG_ERROR, "output_switchbox", "net:%d on layer:%d not fixed in region:%d\n", e.net, layer,
                            region);
            continue;
          }
          BOXPIN p{0, 0, layer, e.net, std::string(kSides[side]) + ":" + std::to_string(++count)};
          // The point moved inward by the half width.
          if (side == 0) p.x = nearest(x1 + h), p.y = c.pos;
          if (side == 1) p.x = nearest(x2 - h), p.y = c.pos;
          if (side == 2) p.x = c.pos, p.y = nearest(y1 + h);
          if (side == 3) p.x = c.pos, p.y = nearest(y2 - h);
          pins.push_back(p);
        }
      }
    }
  }
  pins.insert(pins.end(), ends.begin(), ends.end());
  // A virtual region's cell covers its virtual area, the channel with the
  // rows beside it, and stands at the area's centre, to which the row pins
  // that reach it are given.
  YRECT box{r->x1, r->y1, r->x2, r->y2};
  if (virtual_region) find_virtual_area(region, &box);
  const int bx1 = nearest(box.x1), by1 = nearest(box.y1), bx2 = nearest(box.x2), by2 = nearest(box.y2);
  const int cx = (bx1 + bx2) / 2, cy = (by1 + by2) / 2;  // whole units: the ports stay where placed
  const std::string name = (virtual_region ? "VREGION:R" : "SBOX:R") + std::to_string(region);
  Ystructure_add_model(name.c_str(), virtual_region ? YMODEL_VIRTUALREGION : YMODEL_SWITCHBOX, 1);
  Ystructure_version_init("v1");
  Ystructure_boundary_init();
  for (auto [x, y] : {std::pair{bx1, by1}, {bx1, by2}, {bx2, by2}, {bx2, by1}}) Ystructure_boundary_add(x - cx, y - cy);
  Ystructure_boundary_end();
  for (const BOXPIN &p : pins) {
    if (!Ystructure_pin_name(p.name.c_str(), 0)) continue;
    Ystructure_pin_type("B");
    square_port(p, techG->half_width[p.layer], cx, cy);
    Ystructure_pin_end();
  }
  Ystructure_version_end();
  Ystructure_end_model();
  YMODEL *model = Ystructure_model_find(name.c_str());
  YMODEL *version = model ? Ystructure_version(model, 0) : nullptr;
  if (!version) return;
  const std::string inst_name = (virtual_region ? "V" : "S") + std::to_string(region);
  YINST *inst = Ystructure_inst_new(inst_name.c_str(), version, 1);
  for (const BOXPIN &p : pins) {
    const std::string net = std::string(netarrayG[p.net]->name) + ":" + std::to_string(region);
    Ystructure_signal_bind(net.c_str(), p.name.c_str());
  }
  Ystructure_inst_end();
  inst->x = cx, inst->y = cy, inst->orient = 0;
  Ystructure_fix_init(inst);
  Ystructure_fix_type(1);
  Ystructure_fix_loc(bx1, nullptr, by1, nullptr);
  Ystructure_fix_relative("L", "B");
  Ystructure_fix_orient(0);
  Ystructure_fix_end();
  madeG.push_back({model, inst});
}

}  // namespace

void build_switchboxes() {
  madeG.clear();
  first_added_netG = numnetsG + 1;
  if (!regionsG || !netsegHeadG) return;
  const std::vector<std::vector<BOXPIN>> ends = net_pins();
  // No layer carries directed pin access, so every region, macros and
  // pads too, is a switchbox; one no wire fits into is none: the routes through
  // it cross straight from the regions on one side to those on the other.
  // The net pins go to switchboxes only: a virtual region has none.
  bool virtual_built = false;
  for (int region = 1; region <= num_regsG; region++) {
    if (flat_region(region)) continue;
    const bool virtual_region = regionsG[region]->flags & REGION_VIRTUAL;
    build_switchbox(region, virtual_region ? std::vector<BOXPIN>() : ends[region]);
    virtual_built |= virtual_region;
  }
  // The row cells' pins in the virtual regions; the nets made so far are
  // the cells' own and get none.
  if (virtual_built) output_virtual_regions(first_added_netG - 1);
}

void mark_virtual_regions() {
  if (!regionsG) return;
  for (int region = 1; region <= num_regsG; region++) {
    RREGION *r = regionsG[region];
    if (r->type != REGION_HCHANNEL && r->type != REGION_VCHANNEL) continue;
    YRECT area;
    if (find_virtual_area(region, &area))
      r->flags |= REGION_VIRTUAL;
    else
      r->flags &= ~REGION_VIRTUAL;
  }
}

void free_switchboxes() {
  if (madeG.empty()) return;
  const int count = numnetsG;
  for (int net = count; net >= first_added_netG; net--) Ystructure_free_net(net, 1);
  if (count >= first_added_netG) Ystructure_index_nets(count, 1);
  for (const MADE &m : madeG) Ystructure_free_instance(m.inst, 1);
  Ystructure_instance_end();
  for (const MADE &m : madeG) Ystructure_free_model(m.model);
  madeG.clear();
  instnum_update();
}

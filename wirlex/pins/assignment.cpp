// The pin-assignment driver that every routing command runs before it
// routes: once per process (again for every cell being prerouted) it
// prepares the pins, builds the router pins and subnets and chooses the
// default margin of the net boxes.
#include "pins.h"
#include "ymessage.h"

namespace {

constexpr double kMarginTracks = 15.0;

int assignedS = 0;

// The margin of the net boxes when none was chosen (-2.0 at start-up;
// -1.0 means no box at all).
void default_net_box_margin() {
  if (bbox_pruneG >= -1.0) return;
  double pitch = router_tech()->max_pitch;
  if (pitch <= 0) Ymessage_print(YMSG_ERROR, "virtual_pin_assignment", "No routing layers defined.\n");
  bbox_pruneG = kMarginTracks * pitch;
  // The channel puts its blank line only before a routine tag: this note has none.
  Ymessage_print3(YMSG_IMMEDIATE | YMSG_NOMARGIN | YMSG_NOINDENT, nullptr,
                  "\nNet routing constrained to be within bounding of the net's pins expanded by %d track pitches.  "
                  "Use the iccost bbox command to change the bounding box or use iccost bbox inf to remove the "
                  "bounding box constraint.\n",
                  static_cast<int>(kMarginTracks));
  update_net_bbox(nullptr, 1);
}

}  // namespace

int vpins_assigned() { return assignedS; }

void virtual_pin_assignment(YINST *instance) {
  if (assignedS) {
    if (!(rmodeG & RMODE_MODEL_PREROUTE)) return;
    reset_real_planes();
  }
  pin_width_check();
  // Row-cell pins reach a channel or a prerouted cell's centre line only
  // through virtual pins.
  if ((rmodeG & (RMODE_VIRTUAL_CHANNEL | RMODE_MODEL_PREROUTE)) && !(rmodeG & RMODE_ASSIGNMENT_OFF))
    Ymessage_print2(YMSG_ERROR, "virtual_pin_assignment",
                    "Virtual pin assignment of %s is not available in this version.\n",
                    instance ? instance->name : "the channel");
  add_cut_line_barrier();
  add_pins_to_array(nullptr);
  default_net_box_margin();
  assignedS = 1;
}

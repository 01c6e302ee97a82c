// Every callback slot of the DEF reader set to a function that reads each
// text it gets to its end, so that a freed or unended text shows (under the
// address sanitizer at once, else as a wrong length).  Shared by the damaged
// DEF tests and the DEF fuzz target.
#pragma once
#include <cstring>
#include <type_traits>

#include "def.h"

namespace deftouch {

inline size_t text_bytesS = 0;

template <class T>
inline void touch_value(T value) {
  if constexpr (std::is_pointer_v<T>) {
    if (value) text_bytesS += strlen(value);
  }
}

template <class... A>
inline void touch(void *, A... values) {
  (touch_value(values), ...);
}

inline double touch_real(void *, double raw) { return raw; }

inline void install_all(DefReaderCallbacks *c) {
  c->start = touch;
  c->design = touch;
  c->end_design = touch;
  c->units = touch;
  c->row = touch;
  c->site = touch;
  c->diearea = touch;
  c->tracks = touch;
  c->track_layer = touch;
  c->tracks_end = touch;
  c->via = touch;
  c->via_rect = touch;
  c->via_end = touch;
  c->components = touch;
  c->component_end = touch;
  c->component_net = touch;
  c->components_end = touch;
  c->component = touch;
  c->component_region = touch;
  c->component_place = touch;
  c->nets = touch;
  c->net = touch;
  c->net_end = touch;
  c->net_pin = touch;
  c->net_mustjoin = touch;
  c->wiring = touch;
  c->wire_point = touch;
  c->wire_jump = touch;
  c->wire_rect = touch;
  c->wire_via = touch;
  c->wire_start = touch;
  c->wire_end = touch;
  c->nets_end = touch;
  c->special_wire_start = touch;
  c->specialnets = touch;
  c->specialnets_end = touch;
  c->constraints = touch;
  c->constraint_end = touch;
  c->operand_net = touch;
  c->operand_path = touch;
  c->risemin = touch;
  c->fallmin = touch;
  c->risemax = touch;
  c->fallmax = touch;
  c->real = touch_real;
  c->net_via = touch;
  c->pin = touch;
  c->pin_layer = touch;
  c->pin_place = touch;
  c->pin_direction = touch;
  c->pin_use = touch;
  c->pin_end = touch;
  c->pins_end = touch;
  c->fence = touch;
  c->fence_point = touch;
  c->fence_end = touch;
  c->icnetlist = touch;
  c->iccover_pins = touch;
}

}  // namespace deftouch

// Constraints file, routing constraints: prerouting and global routes: what the grammar actions call.
#pragma once
#include "def.h"

struct ConsReaderCallbacks;

// ---- Default callbacks that put prerouting into the routing store ----
// Installs slots 16, 17, 18, 19 and 21 (slot 20 has no default).
void cons_route_defaults(ConsReaderCallbacks *callbacks);
// Slot 16: the area named after the file (without its directory and its
// last extension) becomes current, and the current net's group is filed in it.
int cons_routing_area(void *data, const char *file, int fixed);
int cons_default_rect(void *data, const char *layer, double x1, double y1, double x2, double y2,
                      int bits);
// Slot 18: the wire's shape is the end style ORed with the attribute bits.
int cons_default_wire(void *data, const char *layer, double width, int end_style, int bits);
int cons_default_point(void *data, double x, double y);
int cons_default_via(void *data, const char *name, double x, double y, int orient, int columns,
                     int rows);

// ---- Grammar actions ----
// Forms of a VIA object's tail.
enum {
  CONS_VIA_PLAIN = 0,
  CONS_VIA_ORIENT = 1,
  CONS_VIA_ARRAY = 2,
};

// ROUTING (fixed 0) or FIXED_ROUTING (fixed 1).
void cons_route_begin(int fixed);
// A point read: it becomes the reader's last point.
void cons_route_point(double x, double y);
// RECT: the head ends with its first corner, the object with its second.
void cons_route_rect_begin(const char *layer, int bits);
void cons_route_rect_end();
// WIRE or CLF: its header, each point, its end.
void cons_route_wire_begin(const char *layer, double width, int end_style, int bits);
// A wire point; extension -1 when the point gives none.
void cons_route_wire_point(double extension = -1.0);
void cons_route_wire_end();
// VIA at the last point; form is a CONS_VIA_* mask.
void cons_route_via(const char *name, int form, int orient, int columns, int rows);

// GLOBAL_ROUTING and the parts of its objects (slots 5 to 15, called whatever the masks say).
void cons_groute_begin(const char *net);
void cons_groute_group(int group);
void cons_groute_pins(const char *a, const char *b, const char *c);
void cons_groute_point(double x, double y);
void cons_groute_area(double x1, double y1, double x2, double y2);
void cons_groute_layer(const char *layer);
void cons_groute_row(int row);
void cons_groute_side(const char *side);
void cons_groute_object_end();
void cons_groute_end();

// The routing store's memory: its objects and their point vectors come from
// large heap chunks instead of one heap block each, and freed ones are kept
// for reuse; the chunks, like the via names' copies, go back to the heap
// with the last area.
#pragma once

struct RoutingObject;

// An object with every field zero.
RoutingObject *Yrouting_pool_object();
void Yrouting_pool_free_object(RoutingObject *object);
// Room for `room` points (a power of two, at least 2): x in the first room
// doubles, y in the next; contents undefined.
double *Yrouting_pool_points(int room);
void Yrouting_pool_free_points(double *points, int room);
// Every chunk back to the heap: no object of the store may be left.
void Yrouting_pool_release();
// The store's copies of the via names go: no via may be left.
void Yrouting_free_via_names();

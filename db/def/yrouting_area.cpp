// Routing store: areas, their deletion and the store's settings.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "structure.h"
#include "yhash.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrouting.h"
#include "yrouting_pool.h"
#include "ystring.h"

// Keeps the routing areas as a linked list whose head is the current area: Yrouting_origin and
// Yrouting_frame act on it, and net groups are added to it. Yrouting_init puts a new or reused
// area at the head, so it must come before them. Deleting an area returns its groups' objects to
// the shared pool, which is released once the list is empty. Settings live in Yrouting_storeG and
// outlast a single area.
RoutingArea *YroutingG = nullptr;
RoutingStoreState Yrouting_storeG;

// Only the text after the last underscore counts: "a_b_R12" and "a_12" both give 12, while "a_R",
// "a_0" and a name without an underscore stay undetermined.
int Yrouting_name_mode(const char *name) {
  if (!name) return YROUTING_AREA_UNDETERMINED;
  const char *underscore = strrchr(name, '_');
  if (!underscore) return YROUTING_AREA_UNDETERMINED;
  const char *suffix = underscore + 1;
  if (!strcasecmp(suffix, "top")) return YROUTING_AREA_TOP;
  if (!strcasecmp(suffix, "entire")) return YROUTING_AREA_ENTIRE;
  if (!strcasecmp(suffix, "pads")) return YROUTING_AREA_PADS;
  if (*suffix == 'R' || *suffix == 'r') ++suffix;
  int n = atoi(suffix);
  return n > 0 ? n : YROUTING_AREA_UNDETERMINED;
}

namespace {

void unlink_area(RoutingArea *area) {
  // p points at the link itself, so removing the head needs no special case.
  for (RoutingArea **p = &YroutingG; *p; p = &(*p)->next)
    if (*p == area) {
      *p = area->next;
      return;
    }
}

void free_deferred_group(void *group) { Yrouting_free_group(static_cast<RoutingGroup *>(group)); }

// The caller must unlink the area first, or the list keeps a dangling pointer. The graphics hook
// runs while the area is still whole.
void free_area(RoutingArea *area) {
  if (area->graphics && Yrouting_graphics_freeG) Yrouting_graphics_freeG(area);
  for (int i = 1; i <= area->num_nets; ++i)
    while (RoutingGroup *group = area->nets[i]) {
      area->nets[i] = group->next;
      Yrouting_free_group(group);
    }
  YVECTOR_FREE(area->nets, 1);
  if (area->deferred) Yhash_free(area->deferred, free_deferred_group);
  YFREE(area->name);
  YFREE(area);
}

}  // namespace

unsigned long Yrouting_changesG;
void (*Yrouting_graphics_freeG)(RoutingArea *area);

// With whence 0 a new area is made even if one matches; 1 reuses a match after dropping its groups
// with a nonzero number; 2 reuses it as it stands.
RoutingArea *Yrouting_init(const char *name, int mode, int whence) {
  ++Yrouting_changesG;
  if (whence < 0 || whence > 2) {
    Ymessage_print2(YMSG_ERROR, "Yrouting_init", "Unknown mode.\n");
    return nullptr;
  }
  if (!name || !*name) {
    name = "unknown";
    mode = YROUTING_AREA_UNDETERMINED;
  } else if (mode == YROUTING_AREA_UNDETERMINED) {
    mode = Yrouting_name_mode(name);
  }
  Yrouting_group_cleanup();
  // Objects made before the next Yrouting_net_group must not land in a
  // group of another area.
  Yrouting_storeG.group = nullptr;
  Yrouting_storeG.object = Yrouting_storeG.wire = nullptr;

  if (whence != 0) {
    for (RoutingArea *area = YroutingG; area; area = area->next) {
      if (strcasecmp(area->name, name) || area->mode != mode || area->relative) continue;
      if (whence == 1) Yrouting_delete_nets(area, 0);
      unlink_area(area);
      // Moving the match to the head makes it the current area.
      area->next = YroutingG;
      YroutingG = area;
      return area;
    }
  }

  RoutingArea *area = YCALLOC(1, RoutingArea);
  area->name = Ystrclone(name);
  area->mode = mode;
  // Decides how Yrouting_net_group resolves names: by lookup when the design has nets, otherwise
  // by adding each as a signal.
  Yrouting_storeG.indexed = numnetsG > 0;
  area->num_nets = numnetsG > 0 ? numnetsG : 1;
  area->nets = YVECTOR_CALLOC(1, area->num_nets, RoutingGroup *);
  area->next = YroutingG;
  YroutingG = area;
  return area;
}

void Yrouting_origin(double x, double y, int origin_mode) {
  if (!YroutingG) return;
  ++Yrouting_changesG;
  YroutingG->origin_x = x;
  YroutingG->origin_y = y;
  YroutingG->origin_mode = static_cast<unsigned char>(origin_mode);
}

void Yrouting_frame(double x1, double y1, double x2, double y2) {
  RoutingArea *area = YroutingG;
  if (!area) return;
  // The origin is added here, once, so a relative area needs Yrouting_origin called before its
  // frame is set.
  double dx = area->relative ? area->origin_x : 0.0;
  double dy = area->relative ? area->origin_y : 0.0;
  area->frame_x1 = x1 + dx;
  area->frame_y1 = y1 + dy;
  area->frame_x2 = x2 + dx;
  area->frame_y2 = y2 + dy;
}

void Yrouting_delete_areas(RoutingArea *area) {
  Yrouting_group_cleanup();
  ++Yrouting_changesG;
  if (area) {
    unlink_area(area);
    free_area(area);
  } else {
    while (RoutingArea *head = YroutingG) {
      YroutingG = head->next;
      free_area(head);
    }
  }
  // No via is left to name: the shared via names go too, and no object is
  // left in the store's chunks.
  if (!YroutingG) {
    Yrouting_free_via_names();
    Yrouting_pool_release();
  }
}

// Groups numbered 0 survive unless all is set; deferred groups are not touched.
void Yrouting_delete_nets(RoutingArea *area, int all) {
  if (!area) return;
  int last = area->num_nets < numnetsG ? area->num_nets : numnetsG;
  for (int i = 1; i <= last; ++i) {
    RoutingGroup **p = &area->nets[i];
    while (RoutingGroup *group = *p) {
      if (all || group->group != 0) {
        *p = group->next;
        Yrouting_free_group(group);
      } else {
        p = &group->next;
      }
    }
  }
}

// A negative flag only reads the setting.
int Yrouting_net_create(int flag) {
  if (flag >= 0) Yrouting_storeG.create = flag;
  return Yrouting_storeG.create;
}

int Yrouting_net_nogroups(int flag) {
  if (flag >= 0) Yrouting_storeG.nogroups = flag;
  return Yrouting_storeG.nogroups;
}

double Yrouting_def_scale(double units) {
  if (units >= 0) Yrouting_storeG.def_units = units;
  return Yrouting_storeG.def_units;
}

int Yrouting_defer_routing(int flag) {
  // A negative flag is stored like any other, so this call cannot serve as a query.
  Yrouting_storeG.defer = flag;
  return flag;
}

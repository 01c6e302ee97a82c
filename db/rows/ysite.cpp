// Site definitions, site rows and routing track sets of the row database.
#include <cstring>

#include "rules.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"

// Keeps site definitions in a tree searched by name, and placed sites and routing tracks in two
// linked lists that grow at the head. Yblk_sitedef_init opens a definition, and the type, boundary
// and orient calls after it fill that one through currentG. A site names its definition, which has
// to exist before Yblk_site is called. Track layers go to the track made last, while track data
// goes to the track passed in.
YSITE *Ysite_listG = nullptr;
YTRACK *Ytrack_listG = nullptr;

namespace {

YRBTREE *sitedefsG = nullptr;  // YSITEDEF by name
YSITEDEF *currentG = nullptr;

int by_name(const void *a, const void *b) {
  return strcmp(static_cast<const YSITEDEF *>(a)->name, static_cast<const YSITEDEF *>(b)->name);
}

}  // namespace

YSITEDEF *Yblk_sitedef_find(const char *name) {
  if (!sitedefsG || !name) return nullptr;
  // by_name reads only the name, so a zeroed stack record with a borrowed name is enough as a
  // search key.
  YSITEDEF key{};
  key.name = const_cast<char *>(name);
  return static_cast<YSITEDEF *>(Yrbtree_search(sitedefsG, &key));
}

YSITEDEF *Yblk_sitedef_init(const char *name) {
  // Cleared first, so that after a null or duplicate name the setters that follow do nothing
  // instead of changing the previous definition.
  currentG = nullptr;
  if (!name) return nullptr;
  if (Yblk_sitedef_find(name)) {
    Ymessage_print2(YMSG_WARNING, "Yblk_sitedef_init", "%s is not unique.\n", name);
    return nullptr;
  }
  if (!sitedefsG) sitedefsG = Yrbtree_init(by_name);
  YSITEDEF *def = static_cast<YSITEDEF *>(Ymalloc_calloc(1, sizeof(YSITEDEF)));
  def->name = static_cast<char *>(Ymalloc_calloc(1, (long)strlen(name) + 1));
  strcpy(def->name, name);
  Yrbtree_insert(sitedefsG, def);
  return currentG = def;
}

void Yblk_sitedef_type(const char *word) {
  // 2 stands for STANDARD and CORE, and is also what a null or unknown word gets after the error
  // message.
  int type = 2;
  if (!word || (strcmp(word, "STANDARD") && strcmp(word, "CORE"))) {
    if (word && !strcmp(word, "PAD"))
      type = 8192;
    else if (word && !strcmp(word, "HARDCELL"))
      type = 128;
    else
      Ymessage_print2(YMSG_ERROR, "Yblk_sitedef_type", "Unknown site type:%s\n", word ? word : "");
  }
  if (currentG) currentG->type = type;
}

void Yblk_sitedef_boundary(double width, double height) {
  if (!currentG) return;
  currentG->width = width;
  currentG->height = height;
}

// Calls add up: codes 0 and 6 in turn leave both set, and -1 sets the whole table.
void Yblk_sitedef_orient(int code) {
  if (!currentG) return;
  if (code == -1) {
    memset(currentG->orient, 1, sizeof currentG->orient);
  } else if (code >= 0 && code < 8) {
    currentG->orient[code] = 1;
  } else {
    // The table has eight orientations; other codes name none of them.
    Ymessage_print2(YMSG_WARNING, "Yblk_sitedef_orient", "Invalid orientation:%d.  Ignored.\n", code);
  }
}

YSITEDEF *Yblk_sitedef_enum(int first) {
  if (!sitedefsG) return nullptr;
  return static_cast<YSITEDEF *>(Yrbtree_enumerate(sitedefsG, first));
}

void Yblk_site(const char *name, double x, double y, int orient, int count_x, int count_y, double step_x,
               double step_y) {
  YSITEDEF *def = Yblk_sitedef_find(name);
  if (!def) {
    Ymessage_print2(YMSG_ERROR, "Yblk_site", "Could not find site:%s in data.\n", name ? name : "");
    return;
  }
  YSITE *site = static_cast<YSITE *>(Ymalloc_calloc(1, sizeof(YSITE)));
  *site = {def, x, y, step_x, step_y, Ysite_listG, count_x, count_y, orient};
  Ysite_listG = site;
}

YTRACK *Yblk_track_init() {
  YTRACK *track = static_cast<YTRACK *>(Ymalloc_calloc(1, sizeof(YTRACK)));
  // A single zeroed int is an empty layer table, because slot 0 holds the count.
  track->layers = static_cast<int *>(Ymalloc_calloc(1, sizeof(int)));
  track->next = Ytrack_listG;
  return Ytrack_listG = track;
}

// Site definitions stay, so new sites can still be placed by name afterwards.
void Yblk_sites_free() {
  while (YSITE *site = Ysite_listG) {
    Ysite_listG = site->next;
    Ymalloc_free(site);
  }
  while (YTRACK *track = Ytrack_listG) {
    Ytrack_listG = track->next;
    Ymalloc_free(track->layers);
    Ymalloc_free(track);
  }
}

void Yblk_track_layer(int id) {
  YTRACK *track = Ytrack_listG;
  if (!track) {
    Ymessage_print2(YMSG_ERROR, "Yblk_track_layer", "No track data structure.\n");
    return;
  }
  // Ids start at slot 1, so n ids take n + 1 ints: adding 9 to {2, 5, 7} grows the table to four
  // ints and gives {3, 5, 7, 9}.
  int n = track->layers[0] + 1;
  track->layers = static_cast<int *>(Ymalloc_realloc(track->layers, (long)(n + 1) * sizeof(int)));
  track->layers[n] = id;
  track->layers[0] = n;
}

void Yblk_track_data(YTRACK *track, double x1, double y1, double x2, double y2, double count, double step) {
  if (!track) return;
  track->x1 = x1;
  track->y1 = y1;
  track->x2 = x2;
  track->y2 = y2;
  track->count = Yscale_to_int(count);  // a count from a file may lie beyond the int range
  track->step = step;
}

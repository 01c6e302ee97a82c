// The router's plane sets and the interned tile data records.
#include <algorithm>
#include <cstdint>

#include "planes.h"
#include "rules.h"
#include "structure.h"
#include "yarray.h"
#include "yhash.h"
#include "ymalloc.h"

YTILEPLANE **rtilesG, **ntilesG, **ctilesG, **ltilesG, **tmp_tilesG, **tmp2_tilesG, **vtmp_tilesG,
    **vtmp2_tilesG, **verify_planesG, **wiresG, **otiles1G;
YTILEPLANE **gtilesG;
YTILEPLANE **save_ctilesG;
YTILEPLANE **lazy_bounG;
unsigned *lazy_layersG;
int routing_netG;

YTILEPLANE *scratch_planeG;  // tile_create_back and tile_send_back; always left empty

namespace {

YHASH *internG;
int intern_poolG;

int same_record(const void *entry_key, const void *key) {
  auto *a = static_cast<const TILEDATA *>(entry_key), *b = static_cast<const TILEDATA *>(key);
  return !(a->net == b->net && a->flags == b->flags && a->layer == b->layer);
}

// The bucket count is a power of two, so the mask reaches every bucket.
long record_hash(YHASH *table, const void *key) {
  auto *d = static_cast<const TILEDATA *>(key);
  long layers = router_tech() ? router_tech()->nlayers : 1;
  return ((long(d->net) * layers + d->layer) * 131 + d->flags) & (table->size - 1);
}

void make_intern_table(long buckets) {
  internG = Yhash_init_with_parms(same_record, record_hash, buckets, 4, 2.0, YHASH_UNIQUE | YHASH_POW2);
  intern_poolG = Ymalloc_blk_init(buckets, sizeof(TILEDATA));
}

YTILEPLANE *new_plane(int layer, int transposed) {
  YTILEPLANE *p = _Ytile_init(nullptr, 0, 20, transposed);
  p->layer = layer;
  return p;
}

YTILEPLANE **plane_vector(int n) { return YVECTOR_CALLOC(1, n, YTILEPLANE *); }

}  // namespace

void initialize_tile_database() {
  RouterTech *t = router_tech();
  int n = Yreadpar_numlayers();
  int nrouting = t ? t->nrouting : 0;
  YTILEPLANE ***kinds[] = {&rtilesG,    &ntilesG,      &ctilesG,        &ltilesG, &tmp_tilesG, &tmp2_tilesG,
                           &vtmp_tilesG, &vtmp2_tilesG, &verify_planesG, &wiresG,  &otiles1G,   &lazy_bounG};
  for (YTILEPLANE ***k : kinds) *k = plane_vector(n);
  for (int i = 1; i <= n; i++) {
    rtilesG[i] = new_plane(i, 0);
    ntilesG[i] = new_plane(i, 0);
    otiles1G[i] = new_plane(i, 0);
    if (i <= nrouting) {
      int transposed = (t->direction[i] & 0xf) == 2 && (vmodeG & VMODE_VERTICAL_CONTOURS);
      ctilesG[i] = new_plane(i, transposed);
      ltilesG[i] = new_plane(i, transposed);
    }
    lazy_bounG[i] = new_plane(i, 0);
    wiresG[i] = new_plane(i, 0);
    tmp_tilesG[i] = new_plane(i, 0);
    tmp2_tilesG[i] = new_plane(i, 0);
    vtmp_tilesG[i] = new_plane(i, 0);
    vtmp2_tilesG[i] = new_plane(i, 0);
    verify_planesG[i] = new_plane(i, 0);
  }
  hcost_init();
  gtilesG = plane_vector(std::max(nrouting, 1));
  for (int i = 1; i <= nrouting; i++) gtilesG[i] = new_plane(i, 0);
  lazy_layersG = YCALLOC(n / 32 + 1, unsigned);
  scratch_planeG = new_plane(0, 0);
  // Records made before keep their identity: the table is made only once.
  if (!internG) make_intern_table(std::max(1000L, 6L * numnetsG));
}

TILEDATA *tiledata(int flags, int layer, int net) {
  if (!internG) make_intern_table(1000);
  TILEDATA key = {net, static_cast<unsigned short>(flags), static_cast<unsigned short>(layer)};
  // Every paint asks for its record, and a run of paints asks for the same
  // few: the records found last are kept by their key's hash, before the
  // table (a record, once made, is never freed or changed).
  static TILEDATA *recentS[256];
  const uint64_t mixed = (uint64_t(uint32_t(net)) << 32 | uint64_t(key.flags) << 16 | key.layer) * 0x9E3779B97F4A7C15ull;
  TILEDATA *&recent = recentS[mixed >> 56];
  if (recent && recent->net == key.net && recent->flags == key.flags && recent->layer == key.layer) return recent;
  if (auto *found = static_cast<TILEDATA *>(Yhash_find(internG, &key))) return recent = found;
  auto *d = static_cast<TILEDATA *>(Ymalloc_blk(intern_poolG, sizeof(TILEDATA)));
  *d = key;
  Yhash_insert(internG, d, d);
  return recent = d;
}

YHASH *tiledata_table() { return internG; }

int equivalent_net(int net_a, int net_b) {
  auto valid = [](int n) { return n >= 1 && n <= numnetsG && netarrayG && netarrayG[n]; };
  if (!valid(net_a) || !valid(net_b)) return 0;
  if (net_a == net_b) return 1;
  return netarrayG[net_a]->name && netarrayG[net_a]->name == netarrayG[net_b]->name;
}

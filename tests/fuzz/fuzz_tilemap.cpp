// Tile-map files: mapped, then walked whole, searched at a few points and
// enumerated over an area taken from the input's first bytes.
#include <cstring>

#include "fuzz_support.h"
#include "native.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::start();
  if (size < 16) return 0;
  int32_t corner[4];
  memcpy(corner, data, sizeof corner);
  const std::string &path = fuzz::input_file(data + 16, size - 16, ".tm");
  fuzz::guarded([&] {
    TileMap *map = Ytilemap_setup(path.c_str());
    if (Ytilemap_map(map, "r", 2) == 0) {
      long walked = 0;
      for (YTILEMAP_TILE *t = Ytilemap_enum_all(map, nullptr); t && walked < 100000;
           t = Ytilemap_enum_all(map, t))
        walked++;
      YRECT area{};
      area.x1 = corner[0] % 1000;
      area.y1 = corner[1] % 1000;
      area.x2 = area.x1 + (corner[2] & 0x3ff);
      area.y2 = area.y1 + (corner[3] & 0x3ff);
      for (YTILEMAP_TILE *t = Ytilemap_enumerate(map, &area, nullptr); t && walked < 200000;
           t = Ytilemap_enumerate(map, &area, t))
        walked++;
      Ytilemap_find(map, area.x1, area.y1);
      Ytilemap_find(map, area.x2, area.y2);
      Ytilemap_unmap(map);
    }
    Ytilemap_free(map);
  });
  return 0;
}

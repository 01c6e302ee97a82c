// Route records received from the other processes of a parallel run.  A
// peer's bytes are not trusted: a message is taken only when every record
// names a net and layer of this design, a finite non-empty rectangle inside
// the planes, flags of a wire or a via, and the count matches the bytes.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "maze.h"
#include "ymessage.h"

namespace {

// A message is a four-byte count and then packed records of 44 bytes: three 32-bit integers and
// four doubles, with no padding between them. Two records make 4 + 2 * 44 = 92 bytes.
constexpr long kHeader = sizeof(int32_t);
constexpr long kRecord = 3 * sizeof(int32_t) + 4 * sizeof(double);

// Initial value of fast_exchangeG: returns 0 with a null message. fast_check_records refuses such
// a message, since even zero records need their four-byte count.
int no_exchange(FASTMESSAGE *received) {
  *received = {nullptr, 0};
  return 0;
}

// A wire must equal TD_METAL exactly, while a via may carry any value in its low four bits.
bool allowed_flags(int flags) { return flags == TD_METAL || (flags & ~0xf) == TD_VIA; }
bool inside(double v) { return std::isfinite(v) && std::fabs(v) < MAZE_INF; }

}  // namespace

int (*fast_exchangeG)(FASTMESSAGE *received) = no_exchange;

int fast_check_records(const FASTMESSAGE *message, std::vector<FASTRECORD> *records, std::string *error) {
  records->clear();
  // Drops the records accepted so far, so a failure at record 3 does not leave 1 and 2 behind.
  auto refuse = [&](std::string why) {
    *error = std::move(why);
    records->clear();
    return 1;
  };
  if (!message || !message->bytes || message->length < kHeader) return refuse("message shorter than its count");
  int32_t count = 0;
  std::memcpy(&count, message->bytes, sizeof count);
  if (count < 0 || count > FAST_MAX_RECORDS) return refuse("record count " + std::to_string(count) + " out of range");
  // The exact match keeps the reads of the loop below within the buffer and also refuses trailing
  // bytes.
  if (message->length != kHeader + count * kRecord)
    return refuse("message of " + std::to_string(message->length) + " bytes does not hold " + std::to_string(count) +
                  " records");
  const unsigned char *p = message->bytes + kHeader;
  const int nlayers = router_tech()->nlayers;
  for (int i = 1; i <= count; i++, p += kRecord) {
    int32_t head[3];
    double xy[4];
    // Copied rather than cast, because the doubles start at offset 12 of a record and may be
    // misaligned.
    std::memcpy(head, p, sizeof head);
    std::memcpy(xy, p + sizeof head, sizeof xy);
    const std::string which = "record " + std::to_string(i) + ": ";
    FASTRECORD r{head[0], head[1], head[2], xy[0], xy[1], xy[2], xy[3]};
    if (r.net < 1 || r.net > numnetsG || !netarrayG[r.net]) return refuse(which + "net out of range");
    if (r.layer < 1 || r.layer > nlayers) return refuse(which + "layer out of range");
    if (!allowed_flags(r.flags)) return refuse(which + "flags not of a wire or a via");
    for (double v : xy)
      if (!inside(v)) return refuse(which + "coordinate not finite or outside the planes");
    if (!(r.x1 < r.x2 && r.y1 < r.y2)) return refuse(which + "empty rectangle");
    records->push_back(r);
  }
  return 0;
}

// All or nothing: the whole message is checked before the first tile is created. Returns 1 on
// refusal, else 0.
int fast_take_records(const FASTMESSAGE *message) {
  std::vector<FASTRECORD> records;
  std::string error;
  if (fast_check_records(message, &records, &error)) {
    Ymessage_print2(YMSG_ERROR, "fast_take_records", "Route records refused, none taken: %s.\n", error.c_str());
    return 1;
  }
  for (FASTRECORD &r : records) {
    YRECT rect = {r.x1, r.y1, r.x2, r.y2};
    if (r.flags & TD_METAL)
      tile_create_back(1, PLANE_REAL, r.layer, &rect, r.net, r.flags, 0);
    else
      tile_create(PLANE_REAL, r.layer, &rect, r.net, r.flags);
  }
  // Done once after the last tile, and skipped for a valid message of zero records.
  if (!records.empty()) convert_to_contours(nullptr);
  return 0;
}

// Routing passes of a parallel run: the master hands the nets of a pass to
// its collector, which deals them; every process routes its share, sends
// its routes and waits until the collector hands it the others' routes.
#include <arpa/inet.h>

#include <cmath>
#include <cstring>

#include "parallel_state.h"
#include "ysystem.h"

namespace {

// A rectangle's corner as a record word: internal units cut toward zero.
bool record_word(double v, int *word) {
  if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0) return false;
  *word = static_cast<int>(v);
  return true;
}

std::vector<PARROUTE> records_of(const std::vector<int> &nets, const std::vector<std::vector<GTILE>> &pieces) {
  std::vector<PARROUTE> out;
  for (size_t i = 0; i < nets.size(); i++)
    for (const GTILE &p : pieces[i]) {
      if (!p.data || !td_wire_or_via(p.data->flags)) continue;
      PARROUTE r{0, 0, 0, 0, nets[i], p.data->flags, p.data->layer};
      if (!record_word(p.rect.x1, &r.x1) || !record_word(p.rect.y1, &r.y1) || !record_word(p.rect.x2, &r.x2) ||
          !record_word(p.rect.y2, &r.y2)) {
        Ymessage_print2(YMSG_ERROR, "exchange_fill", "Net:%d has a piece outside the exchange's range.\n", nets[i]);
        continue;
      }
      if (r.x1 < r.x2 && r.y1 < r.y2) out.push_back(r);
    }
  return out;
}

// The others' routes as pieces, by net; the planes take them when the
// router records its conflicts.
std::vector<std::pair<int, std::vector<GTILE>>> pieces_of(std::vector<PARROUTE> routes) {
  std::stable_sort(routes.begin(), routes.end(), [](const PARROUTE &a, const PARROUTE &b) { return a.net < b.net; });
  std::vector<std::pair<int, std::vector<GTILE>>> out;
  for (const PARROUTE &r : routes) {
    if (out.empty() || out.back().first != r.net) out.push_back({r.net, {}});
    YRECT rect = {static_cast<double>(r.x1), static_cast<double>(r.y1), static_cast<double>(r.x2),
                  static_cast<double>(r.y2)};
    out.back().second.push_back({rect, tiledata(r.flags, r.layer, r.net)});
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- passes

void parallel_routing_partition(const std::vector<int> &nets) {
  if (!(rmodeG & RMODE_MASTER)) return;
  std::vector<int> sorted = nets;
  std::sort(sorted.begin(), sorted.end());
  std::vector<unsigned char> bytes(4 * sorted.size());
  for (size_t i = 0; i < sorted.size(); i++) {
    const uint32_t be = htonl(static_cast<uint32_t>(sorted[i]));
    memcpy(bytes.data() + 4 * i, &be, 4);
  }
  send_command(parG.self.collector_conn, "5 %zu", sorted.size());
  Ymessage_print2(YMSG_IMMEDIATE, "parallel_routing_partition", "sending %zu bytes\n", bytes.size());
  if (!bytes.empty() && !parallel_send_all(parG.self.collector_conn, bytes.data(), bytes.size()))
    Ymessage_print2(YMSG_ERROR, "parallel_routing_partition", "send problem: %s\n", strerror(errno));
  else
    bytes_sentG += static_cast<long>(bytes.size());
}

std::vector<int> parallel_routing_work_order() {
  PARWORK work{};
  Ymessage_print2(YMSG_IMMEDIATE, "parallel_slave_run", "Now in server loop.\n");
  if (parG.has_next_share) {
    parG.has_next_share = false;
    return std::move(parG.next_share);
  }
  while (!work.got_share && !work.released) server_run(2, parallel_timeoutG, abort_parallel, &work);
  return work.share;
}

// Sends the share's routes and waits for the release; nets dealt to this
// process while it waited (a lost process's) come back in `more`.
std::vector<PARROUTE> parallel_routing_exchange(const std::vector<int> &share, const std::vector<PARROUTE> &routes,
                                                std::vector<int> *more) {
  more->clear();
  send_command(parG.self.collector_conn, "6 %d", parG.self.index);
  size_t next = 0;
  std::vector<unsigned char> bytes;
  bool full;
  do {
    full = exchange_fill(routes, &next, &bytes);
    send_command(parG.self.collector_conn, "7 %zu", bytes.size());
    if (!bytes.empty() && !parallel_send_all(parG.self.collector_conn, bytes.data(), bytes.size()))
      Ymessage_print2(YMSG_ERROR, "parallel_routing_exchange", "send problem: %s\n", strerror(errno));
    else
      bytes_sentG += static_cast<long>(bytes.size());
  } while (full);
  send_command(parG.self.collector_conn, "8 %d", parG.self.index);
  (void)share;
  PARWORK work{};
  work.exchanging = true;
  timer_start(8);
  while (!work.released && !work.got_share) server_run(2, parallel_timeoutG, abort_parallel, &work);
  timer_stop(8);
  if (work.got_share) *more = work.share;
  return work.received;
}

std::vector<std::pair<int, std::vector<GTILE>>> parallel_pass(const std::vector<int> &nets,
                                                              const std::vector<int> &alone,
                                                              std::vector<GTILE> (*route)(int net, void *data),
                                                              void *data) {
  parallel_routing_partition(nets);
  std::vector<int> share = parallel_routing_work_order();
  // The nets routed here alone go with this process's first exchange.
  share.insert(share.end(), alone.begin(), alone.end());
  std::vector<int> mine;
  std::vector<PARROUTE> received;
  for (;;) {
    std::vector<std::vector<GTILE>> pieces;
    for (int net : share) pieces.push_back(route(net, data));
    mine.insert(mine.end(), share.begin(), share.end());
    std::vector<int> more;
    std::vector<PARROUTE> got = parallel_routing_exchange(share, records_of(share, pieces), &more);
    received.insert(received.end(), got.begin(), got.end());
    if (more.empty()) break;
    share = more;
  }
  // Routes of nets this process routed itself are already in its planes.
  std::sort(mine.begin(), mine.end());
  std::vector<PARROUTE> others;
  for (const PARROUTE &r : received)
    if (!std::binary_search(mine.begin(), mine.end(), r.net)) others.push_back(r);
  return pieces_of(std::move(others));
}

void parallel_passes_install() {
  global_parallel_passG = (rmodeG & (RMODE_MASTER | RMODE_SLAVE)) ? parallel_pass : nullptr;
  global_parallel_processesG = (rmodeG & RMODE_MASTER) && parG.table ? parG.table->count : 0;
}

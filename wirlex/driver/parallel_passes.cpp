// Routing passes of a parallel run: the master hands the nets of a pass to
// its collector, which deals them; every process routes its share, sends
// its routes and waits until the collector hands it the others' routes.
// Also the communication timers and their report.
#include <arpa/inet.h>
#include <sys/time.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>

#include "parallel_state.h"
#include "ysystem.h"

namespace {

struct TIMER {
  char *name;
  double start, user_start, user, largest, total;
  long count;
  bool started;
};
TIMER timersG[100];

double wall_now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return t.tv_sec + t.tv_usec / 1e6;
}
double user_now() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6;
}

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
      if (!p.data || (p.data->flags != TD_METAL && (p.data->flags & ~0xf) != TD_VIA)) continue;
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

// ---------------------------------------------------------------- the timers

void timer_init(int slot, const char *name) {
  if (slot < 0 || slot >= 100) {
    Ymessage_print2(YMSG_ERROR, "ptimer_init", "invalid timer:%d\n", slot);
    return;
  }
  free(timersG[slot].name);
  timersG[slot].name = name ? strdup(name) : nullptr;
}

void timer_start(int slot) {
  if (slot < 0 || slot > 99) {
    Ymessage_print2(YMSG_ERROR, "ptimer_init", "invalid timer:%d\n", slot);
    return;
  }
  timersG[slot].start = wall_now();
  timersG[slot].user_start = user_now();
  timersG[slot].started = true;
}

double timer_stop(int slot) {
  if (slot < 0 || slot > 99) {
    Ymessage_print2(YMSG_ERROR, "ptimer", "invalid timer:%d\n", slot);
    return 0;
  }
  TIMER &t = timersG[slot];
  const double elapsed = wall_now() - t.start;
  t.total += elapsed;
  t.largest = std::max(t.largest, elapsed);
  t.user += user_now() - t.user_start;
  t.count++;
  return elapsed;
}

void timer_stat(long sent, long received) {
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nCommunication data for machine:%s\n", Yhostname());
  Ymessage_print2(YMSG_PLAIN, nullptr, "Type   Number   User    Elapsed Avg  Elapsed Max  Total Elapsed\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "%s\n", std::string(63, '-').c_str());
  for (TIMER &t : timersG) {
    if (!t.started || t.count <= 0) continue;
    Ymessage_print2(YMSG_PLAIN, nullptr, "%s %3ld %8.2lf %8.2f      %8.2f      %8.2f\n", t.name ? t.name : "", t.count,
                    t.user, t.total / t.count, t.largest, t.total);
    free(t.name);
    t.name = nullptr;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Bytes sent:%ld received:%ld.\n\n", sent, received);
  Ymessage_flush();
}

// ---------------------------------------------------------------- passes

std::vector<std::vector<int>> parallel_deal(const std::vector<int> &nets, int hosts) {
  std::vector<std::vector<int>> shares(static_cast<size_t>(std::max(hosts, 0)) + 1);
  if (hosts < 1) return shares;
  std::vector<int> sorted = nets;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); i++) shares[i % hosts + 1].push_back(sorted[i]);
  return shares;
}

bool exchange_fill(const std::vector<PARROUTE> &routes, size_t *next, std::vector<unsigned char> *bytes) {
  const size_t take = std::min<size_t>(PAR_ROUTES_PER_FILL, routes.size() - std::min(*next, routes.size()));
  bytes->assign(take * PAR_ROUTE_BYTES, 0);
  for (size_t i = 0; i < take; i++) parallel_put_route(bytes->data() + i * PAR_ROUTE_BYTES, routes[*next + i]);
  *next += take;
  return take == PAR_ROUTES_PER_FILL;
}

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
                                                              std::vector<GTILE> (*route)(int net, void *data),
                                                              void *data) {
  parallel_routing_partition(nets);
  std::vector<int> share = parallel_routing_work_order();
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
}

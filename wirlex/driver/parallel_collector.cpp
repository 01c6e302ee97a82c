// The collector of a parallel run: the master's forked child that numbers
// the processes, forwards the master's commands, deals each pass's nets and
// gathers the exchange.  A pass stays open until every living process has
// reported every share dealt to it; then each process is sent the routes of
// all the others, in fills of at most 341 records, and released.  A process
// whose connection is lost before it reported has its share dealt again to
// the master, and what it sent in that pass is dropped.
#include <netdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "parallel_state.h"
#include "ysystem.h"

namespace {

bool same_address(const char *a, const char *b) {
  addrinfo hints{}, *ra = nullptr, *rb = nullptr;
  // With the lookups held to IPv4 every result is a sockaddr_in, which the casts below rely on. A
  // name that cannot be resolved counts as a different address.
  hints.ai_family = AF_INET;
  bool same = false;
  if (getaddrinfo(a, nullptr, &hints, &ra) == 0 && getaddrinfo(b, nullptr, &hints, &rb) == 0)
    same = reinterpret_cast<sockaddr_in *>(ra->ai_addr)->sin_addr.s_addr ==
           reinterpret_cast<sockaddr_in *>(rb->ai_addr)->sin_addr.s_addr;
  // When the first lookup fails the second is not tried, so either list may still be null here.
  if (ra) freeaddrinfo(ra);
  if (rb) freeaddrinfo(rb);
  return same;
}

// The waiting host of that name; on one machine every process has one name,
// so a host named by another name of the same address takes it too.
// The master's hello takes the last record, a slave's one of the others.
int find_host(const char *name, bool master) {
  HOSTTABLE *t = parG.table;
  // With a count of 4 the master may take record 4 alone, and a slave one of records 1 to 3.
  const int first = master ? t->count : 1, last = master ? t->count : t->count - 1;
  // Names are tried over the whole range before addresses, so that a host with the right name is
  // not passed over for an earlier one that merely shares its address.
  for (int h = first; h <= last; h++)
    if (parG.hosts[h].state == 1 && ICremote_compare_hname(t->hosts[h]->name, name) == 0) return h;
  for (int h = first; h <= last; h++)
    if (parG.hosts[h].state == 1 && same_address(t->hosts[h]->name, name)) return h;
  Ymessage_print2(YMSG_ERROR, "find_host", "can not find waiting host %s in host array.\n", name);
  return 0;
}

// Gives 0 for a connection that belongs to no record. Records count from 1, so callers can use the
// result as a truth value.
int host_of_conn(int socket) {
  for (int h = 1; h <= parG.table->count; h++)
    if (parG.hosts[h].conn == socket) return h;
  return 0;
}

// Runs when the last awaited hello has arrived, because the ports used here come from those
// hellos. A host's state goes from 1, waiting, over 2, greeted, to 3, told its index.
void send_indexes() {
  const int n = parG.table->count;
  for (int h = 1; h <= n; h++) {
    PARHOST &host = parG.hosts[h];
    // The last record is the master's. It gets no companion connection; signal_companions reaches
    // it by a signal instead.
    if (h < n && (rmodeG & RMODE_BALANCING)) host.companion_conn = client_connect(parG.table->hosts[h]->name, host.collector_port, 0);
    parallel_send_to(host.message_port, "3 " + std::to_string(h), {});
    host.state = 3;
  }
}

void signal_companions() {
  for (int h = 1; h < parG.table->count; h++)
    if (parG.hosts[h].companion_conn >= 0) send_command(parG.hosts[h].companion_conn, "14");
  // A mark left by message 13 holds back the signal for one call. It is cleared below, so the next
  // call signals again.
  if (!parG.companion_mark)
    kill(parG.hosts[parG.table->count].pid, SIGUSR2);
  parG.companion_mark = 0;
}

// Packs the nets the way parallel_check_nets unpacks them: net 258 becomes the bytes 0, 0, 1, 2.
std::vector<unsigned char> net_payload(const std::vector<int> &nets) {
  std::vector<unsigned char> bytes(4 * nets.size());
  for (size_t i = 0; i < nets.size(); i++) {
    const uint32_t be = htonl(static_cast<uint32_t>(nets[i]));
    memcpy(bytes.data() + 4 * i, &be, 4);
  }
  return bytes;
}

void host_lost(int h);

// A share that cannot be handed over goes to the master with the rest of
// that process's work.
void send_share(int h, const std::vector<int> &nets) {
  PARHOST &host = parG.hosts[h];
  // The debt and the nets are booked before the send. If the send fails, host_lost must find owed
  // above 0 and the nets in the share, or they would not be dealt again.
  host.owed++;
  host.share.insert(host.share.end(), nets.begin(), nets.end());
  if (parallel_send_to(host.message_port, "5 " + std::to_string(4 * nets.size()), net_payload(nets)) != 0) {
    Ymessage_print2(YMSG_ERROR, "wirlex/collector_partition_hosts", "send problem: %s\n", strerror(errno));
    // host_lost comes back to send_share for the master. The master itself is left out, as nobody
    // stands behind it to take the work.
    if (h != parG.table->count) host_lost(h);
  }
}

void distribute(const std::vector<int> &nets) {
  const int n = parG.table->count;
  std::vector<int> living;
  // Every record is cleared before the first send, because a failing send adds nets to the
  // master's share while the dealing loop is still running. Clearing one by one in that loop would
  // wipe them out.
  for (int h = 1; h <= n; h++) {
    parG.hosts[h].share.clear();
    parG.hosts[h].routes.clear();
    parG.hosts[h].owed = 0;
    if (parG.hosts[h].alive) living.push_back(h);
  }
  // Shares are numbered from 1, hence the i + 1 below. With 3 living hosts, nets 1 to 7 are dealt
  // as 1 4 7, 2 5 and 3 6.
  std::vector<std::vector<int>> shares = parallel_deal(nets, static_cast<int>(living.size()));
  // Set before the sends, since host_lost deals a share again only while the pass is open.
  parG.pass_open = true;
  for (size_t i = 0; i < living.size(); i++) send_share(living[i], shares[i + 1]);
}

// Every living process has reported: each gets the others' routes, then
// the release.
void release_if_done() {
  const int n = parG.table->count;
  for (int h = 1; h <= n; h++)
    if (parG.hosts[h].alive && parG.hosts[h].owed > 0) return;
  parG.pass_open = false;
  // Taken once per call, so all processes released together receive the same number.
  const int sequence = parG.sequence++;
  for (int h = 1; h <= n; h++) {
    PARHOST &host = parG.hosts[h];
    if (!host.alive) continue;
    const int fd = client_connect(parG.table->hosts[h]->name, host.message_port, 3);
    if (fd < 0) continue;
    bool ok = true;
    // Lost processes are not skipped as sources: one that had reported everything before it was
    // lost keeps its routes, and nobody routes those nets again.
    for (int g = 1; g <= n && ok; g++) {
      if (g == h) continue;
      const std::vector<unsigned char> &all = parG.hosts[g].routes;
      constexpr size_t kFill = PAR_ROUTE_BYTES * PAR_ROUTES_PER_FILL;
      // 800 records go out as fills of 341, 341 and 118. The step is a whole number of records, so
      // none is split between two fills.
      for (size_t at = 0; at < all.size() && ok; at += kFill) {
        const size_t b = std::min(kFill, all.size() - at);
        ok = send_command(fd, "7 %zu", b) == 0 && parallel_send_all(fd, all.data() + at, b);
        if (ok) bytes_sentG += static_cast<long>(b);
      }
    }
    // The release follows the last fill on the same connection, so the process meets all the
    // routes before it. After a failed send no release goes out.
    if (ok) send_command(fd, "10 %d", sequence);
    close(fd);
  }
}

// A process lost in the middle of a pass: the master routes its share.
void host_lost(int h) {
  PARHOST &host = parG.hosts[h];
  // A second call for the same process ends here, so its nets are not dealt again twice.
  if (!host.alive) return;
  host.alive = false;
  Ymessage_print2(YMSG_WARNING, "interpret_collector", "Lost the connection to host %s (processor %d).\n",
                  parG.table->hosts[h]->name, h);
  if (!parG.pass_open || host.owed == 0) return;
  // A copy, as the share is cleared before the nets go out. The whole share moves and the partial
  // routes are dropped; otherwise nets already sent would appear twice once the master has routed
  // them.
  const std::vector<int> orphaned = host.share;
  host.share.clear();
  host.routes.clear();
  host.owed = 0;
  const int master = parG.table->count;
  Ymessage_print2(YMSG_WARNING, "interpret_collector", "Its %zu nets are dealt again to the master.\n",
                  orphaned.size());
  send_share(master, orphaned);
}

}  // namespace

// Handles one message of one connection. The cases index msg.words without looking at its size,
// because parallel_parse_frame has already compared the number of words with the table for that
// code.
int interpret_collector(int socket, char *buffer, int length, void *) {
  if (length <= 0) {
    if (socket == parG.master_conn) {
      Ymessage_print2(YMSG_WARNING, "interpret_collector", "The master died.  We (pid:%d) must exit.\n", getpid());
      kill_all();
      return 1;
    }
    if (int h = host_of_conn(socket)) {
      parG.hosts[h].conn = -1;  // closed by the read
      host_lost(h);
      // The lost process may have been the last one awaited, so the pass may be complete now.
      release_if_done();
    }
    return 4;
  }
  PARMSG msg;
  std::string why;
  if (parallel_parse_frame(buffer, length, PAR_COLLECTOR, &msg, &why)) {
    Ymessage_print2(YMSG_ERROR, "interpret_collector", "unknown command:%s\n", msg.text.c_str());
    // A malformed message costs a process its place in the run: it counts as lost and its share is
    // dealt again before the connection is refused.
    if (int h = host_of_conn(socket)) host_lost(h), release_if_done();
    return parallel_refuse(socket, "interpret_collector", why);
  }
  bytes_receivedG += length;
  const int n = parG.table->count;
  const int from = host_of_conn(socket);
  long value = 0;
  switch (msg.code) {
    case 1: {
      // In order: message port, collector port, pid, companion pid, and a mark that is nonzero for
      // the master.
      long ports[5];
      for (int w = 0; w < 5; w++)
        if (!parallel_number(msg.words[2 + w], w < 2 ? 0 : 0, w < 2 ? 65535 : 0x7fffffff, &ports[w]))
          return parallel_refuse(socket, "find_host", "hello with a bad port or pid");
      const int h = find_host(msg.words[1].c_str(), ports[4] != 0);
      if (!h) return 0;
      PARHOST &host = parG.hosts[h];
      host.message_port = static_cast<int>(ports[0]);
      host.collector_port = static_cast<int>(ports[1]);
      host.pid = static_cast<int>(ports[2]);
      host.companion_pid = static_cast<int>(ports[3]);
      host.master_mark = ports[4] != 0;
      host.conn = socket;
      host.state = 2;
      if (--parG.waiting == 0) send_indexes();
      return 0;
    }
    case 4:
      if (!parallel_number(msg.words[1], 0, 1 << 28, &value)) return parallel_refuse(socket, "interpret_collector", "net count");
      // This count becomes the upper limit for the net indexes checked under codes 5 and 7, so it
      // has to arrive before the first pass.
      parG.numnets = static_cast<int>(value);
      if (!parallel_number(msg.words[2], 0, 1 << 24, &value)) return parallel_refuse(socket, "interpret_collector", "instance count");
      parG.numinsts = static_cast<int>(value);
      // From now on codes 5 and 11 are taken from this connection alone, and its loss ends the
      // run.
      parG.master_conn = socket;
      return 0;
    case 5: {
      // The number here counts nets, whereas in the message 5 that send_share passes on it counts
      // bytes.
      if (socket != parG.master_conn || !parallel_number(msg.words[1], 0, parG.numnets, &value))
        return parallel_refuse(socket, "collector_read_routeset", "a pass not from the master, or too many nets");
      std::vector<unsigned char> bytes;
      if (!read_payload(socket, 4 * value, &bytes, "collector_read_routeset")) return 4;
      std::vector<int> nets;
      if (parallel_check_nets(bytes.data(), 4 * value, parG.numnets, &nets, &why))
        return parallel_refuse(socket, "collector_read_routeset", why);
      // A net named twice could be dealt to two processes, so 7 3 7 is reduced to 3 7.
      std::sort(nets.begin(), nets.end());
      nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
      distribute(nets);
      return 0;
    }
    case 6:
      // Equal lower and upper limits turn the range check into a test for the sender's own index.
      if (!from || !parallel_number(msg.words[1], from, from, &value))
        return parallel_refuse(socket, "interpret_collector", "an exchange under another index");
      return 0;
    case 7: {
      if (!from || !parallel_number(msg.words[1], 0, PAR_ROUTE_BYTES * PAR_ROUTES_PER_FILL, &value))
        return parallel_refuse(socket, "interpret_collector", "route payload too long");
      std::vector<unsigned char> bytes;
      if (!read_payload(socket, value, &bytes, "collector_read_routes")) return 4;
      std::vector<PARROUTE> routes;
      if (parallel_check_routes(bytes.data(), value, parG.numnets, router_tech()->nlayers, &routes, &why))
        return parallel_refuse(socket, "interpret_collector", why);
      // The bytes are kept as they came, since release_if_done forwards them unchanged; the
      // decoded records serve the check alone. A refused payload has returned above and adds
      // nothing.
      std::vector<unsigned char> &all = parG.hosts[from].routes;
      all.insert(all.end(), bytes.begin(), bytes.end());
      return 0;
    }
    case 8:
      if (!from || !parallel_number(msg.words[1], from, from, &value))
        return parallel_refuse(socket, "interpret_collector", "an exchange end under another index");
      if ((rmodeG & RMODE_BALANCING) && parG.waiting == n) signal_companions();
      // A process can owe several reports: a master that took over one share owes 2, and its share
      // is cleared at the second.
      if (parG.hosts[from].owed > 0 && --parG.hosts[from].owed == 0) parG.hosts[from].share.clear();
      release_if_done();
      return 0;
    case 11:
      if (socket != parG.master_conn) return parallel_refuse(socket, "interpret_collector", "a command not from the master");
      // The text is forwarded whole, with its code, and not back to the master.
      for (int h = 1; h <= n; h++)
        if (parG.hosts[h].alive && !parG.hosts[h].master_mark &&
            parallel_send_to(parG.hosts[h].message_port, msg.text, {}) != 0)
          host_lost(h);
      return 0;
    case 12:
      Ymessage_print2(YMSG_PLAIN, "companion", "Commit suicide.\n");
      kill_all();
      return 1;
    case 13:
      parG.companion_mark = 1;
      return 4;
    case 19:
      Ymessage_print2(YMSG_PLAIN, "companion", "Output the final powers.\n");
      report_final_powers();
      return 1;
  }
  return 4;
}

void kill_all() {
  for (int h = 1; h < parG.table->count; h++) {
    HOSTREC *host = parG.table->hosts[h];
    for (int pid : {parG.hosts[h].pid, (rmodeG & RMODE_BALANCING) ? parG.hosts[h].companion_pid : 0}) {
      // To kill, 0 and negative numbers mean process groups, so a pid that was not filled in must
      // not reach it. The 0 that replaces the companion's pid without balancing is dropped here
      // too.
      if (pid <= 0) continue;
      // The remote shell's own words, then the command: the shell is named once.
      std::vector<std::string> argv = remote_shell_argv(host);
      argv.push_back(remote_line({"kill", "-3", std::to_string(pid)}));
      // These pointers refer to the strings in argv, which must therefore stay unchanged until the
      // command has been started.
      std::vector<char *> words;
      for (std::string &w : argv) words.push_back(w.data());
      words.push_back(nullptr);
      const int child = _Yexec(words.data(), 0);
      if (child > 0) waitpid(child, nullptr, 0);
    }
  }
  Ymessage_print2(YMSG_PLAIN, "kill_all", "execution done\n");
}

void report_final_powers() {
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n\nFinal relative machine capabilities:\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "------------------------------------\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, "host                  relative speed\n");
  for (int h = 1; h <= parG.table->count; h++)
    Ymessage_print2(YMSG_PLAIN, nullptr, "%-23s %4.2f\n", parG.table->hosts[h]->name, parG.hosts[h].capability);
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n");
  Ymessage_flush();
}

// The processes of a parallel run and their messages.  The master forks a
// collector and starts a slave on every other host of the host file; all
// of them listen on the loopback interface, and every connection opens
// with the shared-secret handshake before any of its frames is read.  The
// collector relays: it numbers the processes, deals each pass's nets, and
// gathers and hands back the routes of an exchange.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "parallel_state.h"
#include "pictrel.h"
#include "yprogram.h"
#include "ysystem.h"

// In seconds. parallel_init turns 0 into 600; it bounds both the connection retries and the wait
// for a process number.
int parallel_timeoutG;
// The state of this process in the run. A forked child starts with a copy, so later changes in the
// parent do not reach the collector or companion. A non-empty self.master_host marks a run as
// already started.
PARSTATE parG;

namespace {

volatile sig_atomic_t interruptedG, balance_signalG;
// Loaded by parallel_init before it forks, so the collector or companion inherits it and can check
// its own peers.
std::string secretG;
std::vector<int> starter_pidsG;  // the children that start the slaves

// Only records the signal, since little else may be done inside a handler. server_run sees it at
// the top of its loop and calls abort_parallel there.
void on_sigint(int signal) {
  interruptedG = signal;
}
void on_sigusr2(int) { balance_signalG = 1; }

// Has the signature of an exit function and ignores its argument. The test matters: kill with pid
// 0 would signal the whole process group.
void kill_companion(int) {
  if (parG.self.companion_pid > 0) kill(parG.self.companion_pid, SIGINT);
}

// The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname reads
// back which. The caller owns the descriptor returned.
int server_socket(int *port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Ymessage_syserr(1, "server_init", "creating server socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) Ymessage_syserr(1, "server_init", "bind problem");
  socklen_t length = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
    Ymessage_syserr(1, "server_init", "getsockname problem");
  if (listen(fd, 5) != 0) Ymessage_syserr(1, "server_init", "listen problem");
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

int server_init(int *port) { return server_socket(port); }

// Retries until a connection stands, the attempts are used up or the time limit would pass.
// attempts 0 means no limit on the count, because attempt starts at 1. The host goes into the
// messages only; the connection is made to the loopback address. The caller owns the returned
// descriptor; -1 means failure.
int client_connect(const char *host, int port, int attempts) {
  timer_start(1);
  const int limit = parallel_timeoutG > 0 ? parallel_timeoutG : 600;
  time_t start = time(nullptr);
  for (int attempt = 1;; attempt++) {
    // A socket whose connect failed is not used again.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Ymessage_syserr(1, "client_connect", "creating client socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
      // A peer that answers but fails the handshake is given up at once: only a failed connect is
      // retried.
      if (parallel_auth_connect(fd, secretG, 1000 * limit) == 0) {
        timer_stop(1);
        return fd;
      }
      Ymessage_print2(YMSG_ERROR, "client_connect", "host:%s port %d refused the handshake.\n", host, port);
      close(fd);
      timer_stop(1);
      return -1;
    }
    close(fd);
    if (attempt >= 10)
      Ymessage_print2(YMSG_WARNING, "client_connect", "Can not connect to host:%s port %d. Retrying...\n", host, port);
    // The coming sleep is counted in, so the wait does not start if it would pass the limit. The
    // pauses grow slowly: attempts 1 to 5 are followed by 1, 2, 2, 3 and 3 seconds.
    if (attempt == attempts || time(nullptr) - start + attempt / 2 + 1 > limit) {
      timer_stop(1);
      return -1;
    }
    sleep(static_cast<unsigned>(attempt / 2 + 1));
  }
}

// Connects, handshakes and sends one message (with its payload); the
// connection is closed afterwards.
int parallel_send_to(int port, const std::string &text, const std::vector<unsigned char> &payload) {
  // A process listens on its message port for its whole life: a port that
  // refuses three times belongs to a process that is gone.
  const int fd = client_connect("127.0.0.1", port, 3);
  if (fd < 0) return -1;
  // The payload goes out only when its frame did, since the receiver reads the frame first to
  // learn what follows.
  int failed = send_text(fd, text.c_str(), static_cast<int>(text.size()));
  if (!failed && !payload.empty() && !parallel_send_all(fd, payload.data(), payload.size())) failed = -1;
  if (!failed) bytes_sentG += static_cast<long>(payload.size());
  close(fd);
  return failed;
}

// Serves a listener and its accepted connections until a handler ends the loop. In a handler's
// result bit 1 makes server_run return it and bit 4 closes the connection: 11 (8+2+1) ends the
// loop and keeps the connection, 4 closes it and goes on, 0 does neither. A timeout of 0 waits
// without limit.
int server_run(int type, int timeout, void (*on_timeout)(), void *data) {
  int listener;
  int (*handler)(int, char *, int, void *);
  const char *role;
  switch (type) {
    case 0:
      listener = parG.self.collector_socket, handler = interpret_collector, role = "collector";
      Ymessage_func_delete_type(2), Ymessage_func_delete_type(3), Ymessage_func_delete_type(4);
      Yprogram_exitFunction(nullptr);
      break;
    case 1:
      listener = parG.self.collector_socket, handler = interpret_companion, role = "slave_companion";
      break;
    default:
      if (type != 2) Ymessage_print2(YMSG_ERROR, "server_run", "Unknown server type\n");
      listener = parG.self.message_socket, handler = interpret_msg, role = "slave";
      break;
  }
  // A process keeps the connections that are still open from one loop to
  // the next: a message behind the one that ended a loop is read in the next.
  static std::set<int> keptS;
  std::set<int> local;
  // Type 2 is entered again and again, for instance by parallel_init until the process has its
  // number, so its connections must outlive one call. The other types use a set of their own.
  std::set<int> &watched = type == 2 ? keptS : local;
  watched.insert(listener);
  // A slave whose collector is gone has no one left to work for.
  if (type == 2 && parG.self.collector_conn >= 0 && (rmodeG & RMODE_SLAVE)) watched.insert(parG.self.collector_conn);
  std::vector<char> buffer(PAR_BUFFER + 1);
  bool collector_gone = false;
  for (;;) {
    if (interruptedG) {
      Ymessage_print2(YMSG_ERROR, "abort_parallel", "caught signal %d\n", static_cast<int>(interruptedG));
      abort_parallel();
    }
    fd_set ready;
    // select overwrites the set, and on Linux the timeout too, so both are built afresh on each
    // pass. Its first argument must be the highest descriptor plus one.
    FD_ZERO(&ready);
    int top = 0;
    for (int fd : watched) FD_SET(fd, &ready), top = std::max(top, fd);
    timeval limit{collector_gone ? 1 : timeout, 0};
    timer_start(2);
    // A null limit waits without end. Once the collector is gone a limit of one second applies
    // even if the caller gave none, or the exit below could not be reached.
    const int n = select(top + 1, &ready, nullptr, nullptr, timeout > 0 || collector_gone ? &limit : nullptr);
    timer_stop(2);
    // A signal ends select early; going back to the top lets interruptedG be seen.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Ymessage_syserr(1, role, "select problem");
    if (n == 0 && collector_gone) {
      Ymessage_print2(YMSG_WARNING, role, "The collector is gone.  We (pid:%d) must exit.\n", getpid());
      // _exit runs no exit functions and flushes no buffers, so the messages are flushed by hand
      // first.
      Ymessage_flush();
      _exit(1);
    }
    if (n == 0) {
      // The loop goes on if the callback returns; abort_parallel, as passed by parallel_init, does
      // not.
      if (on_timeout) on_timeout();
      continue;
    }
    if (FD_ISSET(listener, &ready)) {
      timer_start(0);
      int fd;
      do fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      timer_stop(0);
      if (fd < 0) {
        Ymessage_print2(YMSG_ERROR, role, "accept problem: %s\n", strerror(errno));
      } else if (parallel_auth_accept(fd, secretG) != 0) {
        Ymessage_print2(YMSG_ERROR, role, "peer %s failed the shared-secret check; connection closed.\n",
                        parallel_peer_name(fd).c_str());
        close(fd);
      } else {
        watched.insert(fd);
      }
    }
    // Walks a copy because the body erases from the set. A connection accepted just above is in
    // the copy, but its bit in ready is clear, so it is first read after the next select.
    for (int fd : std::vector<int>(watched.begin(), watched.end())) {
      if (fd == listener || !FD_ISSET(fd, &ready)) continue;
      if (fd == parG.self.collector_conn && type == 2) {
        // The collector's last messages may still wait to be accepted: the
        // end comes once a second goes by without any.
        char probe;
        // MSG_PEEK tests for the end of the connection without taking bytes from it; 0 means the
        // other end closed.
        if (recv(fd, &probe, 1, MSG_PEEK) <= 0) watched.erase(fd), collector_gone = true;
        continue;
      }
      const std::string peer = parallel_peer_name(fd);
      const int length = fd_read(buffer.data(), PAR_BUFFER, fd);
      if (length <= 0) watched.erase(fd);
      // The handler is called for a length of 0 or less as well, so that it can learn of a lost
      // peer; interpret_msg and interpret_companion just answer 4 to that.
      const int result = handler(fd, buffer.data(), length, data);
      if (length > 0 && (result & 4)) {
        watched.erase(fd);
        close(fd);
      } else if (length == 0) {
        // A refused header leaves the stream out of step: the peer is dropped.
        Ymessage_print2(YMSG_ERROR, role, "frame refused from %s; connection closed.\n", peer.c_str());
        close(fd);
      }
      // Descriptors that were ready but not yet reached lose nothing: their data stays in the
      // socket, and for type 2 the next call selects on them again.
      if (result & 1) return result;
    }
  }
}

// A frame that breaks the rules ends its connection, naming the peer.
int parallel_refuse(int socket, const char *role, const std::string &why) {
  // The 4 is the close bit of server_run, so a handler can return this call directly. The socket
  // is not closed here.
  Ymessage_print2(YMSG_ERROR, role, "dropping %s: %s.\n", parallel_peer_name(socket).c_str(), why.c_str());
  return 4;
}

// Reads a payload of `length` bytes behind a frame (timer 3).
bool read_payload(int socket, long length, std::vector<unsigned char> *bytes, const char *routine) {
  // The buffer is sized from the length before a byte arrives, so the caller must have bounded it.
  // A length of 0 succeeds without a read; on false the callers return 4 to drop the connection.
  bytes->assign(static_cast<size_t>(length), 0);
  timer_start(3);
  const bool ok = length == 0 || parallel_recv_all(socket, bytes->data(), bytes->size());
  timer_stop(3);
  if (!ok) Ymessage_print2(YMSG_ERROR, routine, "socket disconnect\n");
  else bytes_receivedG += length;
  return ok;
}

// ---------------------------------------------------------------- a process's messages

void apply_instances(const std::vector<PARINSTANCE> &records) {
  // Indexes instarrayG directly, so the records must have passed parallel_check_instances first.
  // Empty slots are skipped.
  for (const PARINSTANCE &r : records) {
    YINST *inst = instarrayG[r.index];
    if (!inst) continue;
    inst->orient = static_cast<unsigned char>(r.orient);
    inst->x = r.x;
    inst->y = r.y;
  }
}

// Handles one frame sent to a process, for the master as well as the slaves. data is the PARWORK
// of the pass under way, or null outside one, as in parallel_init and parallel_slave_run; net
// shares and routes are refused then. Payloads are checked in full before they change any state.
int interpret_msg(int socket, char *buffer, int length, void *data) {
  if (length <= 0) return 4;
  PARMSG msg;
  std::string why;
  if (parallel_parse_frame(buffer, length, PAR_PROCESS, &msg, &why)) return parallel_refuse(socket, "interpret_msg", why);
  // Counts the frame alone; read_payload adds the bytes behind it.
  bytes_receivedG += length;
  long value = 0;
  switch (msg.code) {
    case 3:
      // The number must be at least 1, because parallel_init keeps waiting while the index is 0.
      // The 11 ends its server_run call.
      if (!parallel_number(msg.words[1], 1, 1 << 20, &value)) return parallel_refuse(socket, "interpret_msg", "index out of range");
      parG.self.index = static_cast<int>(value);
      return 11;
    case 5: {
      auto *work = static_cast<PARWORK *>(data);
      // A net takes four bytes, so with 1000 nets at most 4000 bytes are accepted. The long
      // constant keeps the product from overflowing an int.
      if (!work || !parallel_number(msg.words[1], 0, 4L * numnetsG, &value))
        return parallel_refuse(socket, "slave_read_routeset", "net payload not expected or too long");
      std::vector<unsigned char> bytes;
      if (!read_payload(socket, value, &bytes, "slave_read_routeset")) return 4;
      std::vector<int> nets;
      if (parallel_check_nets(bytes.data(), value, numnetsG, &nets, &why))
        return parallel_refuse(socket, "slave_read_routeset", why);
      for (int net : nets) Ymessage_print2(YMSG_IMMEDIATE, "collector_read_routeset", "%d\n", net);
      // Only the master is dealt more in the middle of a pass (a lost
      // process's share); a slave's share while it waits is the next pass's.
      if (work->exchanging && !(rmodeG & RMODE_MASTER)) {
        // Set aside rather than added to the current share; the 0 keeps the loop running, since
        // the exchange is still open.
        parG.next_share = std::move(nets);
        parG.has_next_share = true;
        return 0;
      }
      // Appended, because the master may already hold a share when it is dealt a lost process's
      // nets.
      work->share.insert(work->share.end(), nets.begin(), nets.end());
      work->got_share = true;
      return 11;
    }
    case 7: {
      auto *work = static_cast<PARWORK *>(data);
      // One frame carries at most PAR_ROUTES_PER_FILL routes. Longer sets come in several frames
      // that pile up in work->received, so the loop goes on until message 10 releases it.
      if (!work || !work->exchanging || !parallel_number(msg.words[1], 0, PAR_ROUTE_BYTES * PAR_ROUTES_PER_FILL, &value))
        return parallel_refuse(socket, "read_routes", "route payload not expected or too long");
      std::vector<unsigned char> bytes;
      if (!read_payload(socket, value, &bytes, "read_routes")) return 4;
      std::vector<PARROUTE> routes;
      if (parallel_check_routes(bytes.data(), value, numnetsG, router_tech()->nlayers, &routes, &why))
        return parallel_refuse(socket, "read_routes", why);
      work->received.insert(work->received.end(), routes.begin(), routes.end());
      return 0;
    }
    case 9: {
      double capability = atof(msg.words[3].c_str());
      std::vector<unsigned char> bytes;
      // The length is not in the frame but follows from this process's own numinstsG at 12 bytes
      // an instance, so sender and receiver must hold the same number of instances.
      if (!read_payload(socket, 12L * numinstsG, &bytes, "read_broadcast")) return 4;
      std::vector<PARINSTANCE> records;
      if (parallel_check_instances(bytes.data(), 12L * numinstsG, numinstsG, &records, &why))
        return parallel_refuse(socket, "read_broadcast", why);
      // Set after the records have passed their check, so a refused broadcast changes neither the
      // capability nor the placement.
      parG.self.capability = capability;
      apply_instances(records);
      return 0;
    }
    case 10:
      parallel_number(msg.words[1], -(1L << 30), 1L << 30, &value);
      // A mismatch is reported but not fatal: the broadcast number is adopted. With 7 received and
      // 5 held, the message is printed and the sequence goes on at 8.
      if (value != parG.sequence)
        Ymessage_print2(YMSG_ERROR, "interpret_slave", "Out of sync.  Broadcast:%d local:%d\n", static_cast<int>(value),
                        parG.sequence);
      parG.sequence = static_cast<int>(value) + 1;
      if (auto *work = static_cast<PARWORK *>(data)) work->released = true;
      return 11;
    case 11: {
      // The command is what follows the first blank: "11 icparallel end" passes on "icparallel
      // end".
      const char *command = strchr(msg.text.c_str(), ' ');
      interpret_slave_tcl(command ? command + 1 : "");
      return 0;
    }
  }
  // Reached by a code the switch has no case for; the connection is closed.
  return 4;
}

void parallel_slave_run() {
  Ymessage_print2(YMSG_IMMEDIATE, "parallel_slave_run", "Now in server loop.\n");
  // Waits without a time limit and with no PARWORK. Commands (message 11) leave the loop running;
  // messages 3 and 10 end it.
  server_run(2, 0, nullptr, nullptr);
}

// ---------------------------------------------------------------- companions

int interpret_companion(int socket, char *buffer, int length, void *) {
  // Runs in the companion, a child of the slave, and answers 4 each time, so a connection brings
  // one message and is then closed.
  if (length <= 0) return 4;
  PARMSG msg;
  std::string why;
  if (parallel_parse_frame(buffer, length, PAR_COMPANION, &msg, &why)) {
    Ymessage_print2(YMSG_ERROR, "interpret_companion", "unknown command\n");
    return parallel_refuse(socket, "interpret_companion", why);
  }
  if (msg.code == 13) {
    parG.companion_mark = 1;
  } else {
    // Message 13 holds back the signal for the next other message, which also clears the mark. In
    // the order 13, x, x only the second x sends SIGUSR2 to the parent slave.
    if (!parG.companion_mark) kill(getppid(), SIGUSR2);
    parG.companion_mark = 0;
  }
  return 4;
}

// ---------------------------------------------------------------- start-up and end

namespace {

// Builds the 1-based host table with the master's own host last, an order parallel_init relies on
// when it starts slaves on all entries but the last.
void host_init(const char *design) {
  HOSTTABLE *table = Yhost_read(design, 0x181, sizeof(HOSTREC));
  if (!table) Ymessage_syserr(1 | 2, "host_init", "Fatal problems in host file");
  // The last entry is swapped into the last slot that remains, so the cut does not lose it. With 8
  // hosts and a limit of 4, host 8 takes slot 4 and gets index 4, and the count becomes 4.
  if (table->count > processor_limitG && processor_limitG >= 2) {
    std::swap(table->hosts[processor_limitG], table->hosts[table->count]);
    table->hosts[processor_limitG]->index = processor_limitG;
    table->count = processor_limitG;
  }
  const int before = table->count;
  if (ICremote_find_host_info(table, 0x01) == 0) {
    Ymessage_print2(YMSG_ERROR, "host_init", "Not enough hosts responded.\n");
    Ymessage_print2(YMSG_ERROR, "host_init", "Must exit.\n");
    Yprogram_exit(1);
  }
  // When hosts dropped out, this machine may no longer be last; it is found by name and swapped
  // back, and both index fields are corrected to match.
  if (table->count < before) {
    for (int h = 1; h < table->count; h++)
      if (strcmp(table->hosts[h]->name, Yhostname()) == 0) {
        std::swap(table->hosts[h], table->hosts[table->count]);
        table->hosts[h]->index = h;
        table->hosts[table->count]->index = table->count;
        break;
      }
  }
  parG.table = table;
  // One more than the count, because hosts are numbered from 1.
  parG.hosts.assign(static_cast<size_t>(table->count) + 1, PARHOST{});
  for (int h = 1; h <= table->count; h++) parG.hosts[h].state = 1;
  // Numbers entries of the same name so that their slaves can be told apart; the highest entry
  // keeps 0. For hosts a, b, a, a, entry 3 gets 1 and entry 1 gets 2. Entries already numbered are
  // passed over, so a group is counted once.
  for (int h = table->count; h >= 1; h--) {
    int number = 0;
    for (int e = h - 1; e >= 1; e--)
      if (strcmp(table->hosts[e]->name, table->hosts[h]->name) == 0 && parG.hosts[e].duplicate == 0 &&
          parG.hosts[h].duplicate == 0)
        parG.hosts[e].duplicate = ++number;
  }
  parG.waiting = table->count;
}

// The slave's start through its host's launcher, run in a child.
void start_rsh(HOSTREC *host, const PARHOST &record) {
  char cwd[4096];
  if (!Ygetwd(cwd, sizeof cwd)) {
    Ymessage_print2(YMSG_ERROR, "start_rsh", "can not get working directory\n");
    _exit(1);
  }
  REMOTESTART request{};
  if (rmodeG & RMODE_GRAPHICS) {
    const char *display = host->display ? host->display : getenv("DISPLAY");
    std::string shown = display ? display : "";
    // A display that starts with ':' means the machine it is used on, so for a slave elsewhere it
    // is replaced by one on the master's host.
    if (!shown.empty() && shown[0] == ':') shown = parG.self.master_host + ":0";
    request.args = {"-g", shown};
    if (host->geometry) request.args.insert(request.args.end(), {"-G", host->geometry});
  } else {
    request.args = {"-n"};
  }
  if (rmodeG & RMODE_DEBUG) request.args.push_back("-D");
  if (rmodeG & RMODE_VERBOSE) request.args.push_back("-v");
  if (rmodeG & RMODE_BALANCING) request.args.push_back("-a");
  // The number is appended for a repeated host, as in out_alpha#1, so that two slaves on one
  // machine do not share an output name.
  request.output_name = std::string("out_") + host->name;
  if (record.duplicate > 0) {
    request.args.insert(request.args.end(), {"-O", std::to_string(record.duplicate)});
    request.output_name += "#" + std::to_string(record.duplicate);
  }
  const char *icdir = getenv("ICDIR");
  request.local_root = icdir ? icdir : "";
  // Tells the slave where to connect: on the master connect_port is the collector's port, and the
  // slave hands both values to parallel_init.
  request.args.insert(request.args.end(), {"-m", parG.self.master_host, "-p", std::to_string(parG.self.connect_port),
                                           "-I", ICremote_calc_icdir(parG.table, host, request.local_root.c_str())});
  request.design = cktNameG ? cktNameG : "";
  request.program = "wirlex";
  request.workdir_flag = true;
  // The slave must work where the design is.
  request.change_directory = true;
  request.options = 0x01;
  ICremote_sh(parG.table, host, &request);
  if (!ICremote_compare_hname(host->name, Yhostname()) && !host->daemon_port)
    Ymessage_syserr(0, "start_rsh", "exec failure");
}

}  // namespace

// Does not return. The collector gets message 12 while the connection stands and five seconds to
// act on it before the companion is signalled. kill_companion is called by hand because _exit runs
// no exit functions.
void abort_parallel() {
  Ymessage_print2(YMSG_ERROR, "abort_parallel", "Network communication problem\n\n");
  if (parG.self.collector_conn >= 0) send_command(parG.self.collector_conn, "12");
  sleep(5);
  kill_companion(0);
  _exit(1);
}

// Brings this process into a run, as master (port 0) or as slave (the master's host and port). The
// sockets are opened before the fork so that the child inherits its listener and the parent knows
// the port. After that come the slave starters, the connection to the collector, the introduction
// and the wait for a process number.
int parallel_init(const char *master_host, int port) {
  std::string why;
  if (parallel_load_secret(&secretG, &why)) {
    Ymessage_print2(YMSG_ERROR, "parallel_init", "A parallel run cannot start: %s.\n", why.c_str());
    Yprogram_exit(1);
  }
  Ymessage_mode(Ymessage_get_mode() | YMSGMODE_HOST);
  Ymessage_flush();
  for (auto [slot, name] : {std::pair{0, "accept  "}, {1, "connect "}, {2, "select  "}, {3, "receive "},
                            {4, "read    "}, {5, "send    "}, {6, "write   "}, {8, "exchange"}})
    timer_init(slot, name);
  if (parallel_timeoutG == 0) parallel_timeoutG = 600;
  // Balancing signals arrive as SIGUSR2, whose default would end the process.
  signal(SIGUSR2, on_sigusr2);
  if (rmodeG & RMODE_MASTER) host_init(cktNameG);
  // Clears what an earlier run left. The host table lies outside self and so survives, though
  // host_init has already filled it.
  parG.self = PARSELF{};
  parG.self.host = Yhostname();
  parG.self.master_host = master_host ? master_host : Yhostname();
  parG.self.message_socket = server_init(&parG.self.message_port);
  // The forked child is the collector on a master and the companion on a balancing slave; either
  // way it listens on collector_socket.
  const bool has_collector = (rmodeG & RMODE_MASTER) || (rmodeG & RMODE_BALANCING);
  if (has_collector) parG.self.collector_socket = server_init(&parG.self.collector_port);
  parG.self.connect_port = port ? port : parG.self.collector_port;
  parG.self.pid = getpid();
  // Output still buffered at the fork would be written twice, once by each process.
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) Ymessage_syserr(1, "parallel_init", "fork problem");
  if (child == 0) {
    if (rmodeG & RMODE_MASTER) {
      close(parG.self.message_socket);
      server_run(0, 0, nullptr, nullptr);
    } else if (rmodeG & RMODE_BALANCING) {
      server_run(1, 0, nullptr, nullptr);
    }
    // Without either role the child has nothing to do and ends at once; parallel_end still
    // collects it. _exit keeps it from running the parent's exit functions.
    _exit(0);
  }
  parG.self.companion_pid = child;
  if (rmodeG & RMODE_MASTER) {
    // Stops before the last entry, which is the master itself.
    for (int h = 1; h < parG.table->count; h++) {
      fflush(nullptr);
      const pid_t starter = fork();
      if (starter == 0) {
        // The starter carries a copy of companion_pid, so an exit function such as kill_companion
        // left from an earlier run would signal the master's collector.
        Yprogram_exitFunction(nullptr);
        Ymessage_func_delete_type(2);
        start_rsh(parG.table->hosts[h], parG.hosts[h]);
        _exit(0);
      }
      if (starter > 0) starter_pidsG.push_back(starter);
    }
    Ymessage_flush();
  }
  // From here on an exit of this process also ends its companion, until parallel_end sets
  // companion_pid back to 0.
  Yprogram_exitFunction(kill_companion);
  struct sigaction action {};
  action.sa_handler = on_sigint;
  sigaction(SIGINT, &action, nullptr);
  // With attempts 0 only the time limit ends the retries, which gives a collector that is still
  // starting time to answer.
  parG.self.collector_conn = client_connect(parG.self.master_host.c_str(), parG.self.connect_port, 0);
  if (parG.self.collector_conn < 0) abort_parallel();
  // The introduction: the host, the two listening ports, the two pids and a non-zero last field
  // for the master.
  send_command(parG.self.collector_conn, "1 %s %d %d %d %d %d", parG.self.host.c_str(), parG.self.message_port,
               parG.self.collector_port, parG.self.pid, parG.self.companion_pid, rmodeG & RMODE_MASTER);
  if (has_collector) {
    // The child owns the listener now. With this copy left open, the port would go on taking
    // connections after the child had ended, with nobody to accept them.
    close(parG.self.collector_socket);
    parG.self.collector_socket = -1;
    if (rmodeG & RMODE_SLAVE) parG.self.companion_conn = client_connect("127.0.0.1", parG.self.collector_port, 0);
  }
  while (!parG.self.index) server_run(2, parallel_timeoutG, abort_parallel, nullptr);
  // Collects the starters that have finished without waiting for the rest; parallel_end tries
  // again.
  for (int pid : starter_pidsG) waitpid(pid, nullptr, WNOHANG);
  return 0;
}

void parallel_announce_design() {
  if (rmodeG & RMODE_MASTER) send_command(parG.self.collector_conn, "4 %d %d", numnetsG, numinstsG);
}

void parallel_tcl_command(const char *command) {
  // Does nothing outside a master's run, so callers need not test for one.
  if (!(rmodeG & RMODE_MASTER) || parG.self.collector_conn < 0) return;
  std::string text = std::string("11 ") + command;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The limit includes the "11 " in front, so the longest command sent has 1020 characters. One of
  // 1021 is reported with its own length and not sent, rather than cut into a different command.
  if (text.size() > 1023) {
    Ymessage_print2(YMSG_ERROR, "parallel_tcl_command", "command of %zu characters not forwarded to the slaves.\n",
                    text.size() - 3);
    return;
  }
  send_text(parG.self.collector_conn, text.c_str(), static_cast<int>(text.size()));
}

// The share of work last broadcast to this process with message 9, or 1.0 when there is no
// parallel run.
double percent_get() { return (rmodeG & (RMODE_MASTER | RMODE_SLAVE)) ? parG.self.capability : 1.0; }

// Must run while the role bits in rmodeG are still set, as they decide what is sent and how the
// child is ended. Without a role it does nothing.
int parallel_end() {
  if (!(rmodeG & (RMODE_MASTER | RMODE_SLAVE))) return 0;
  Ymessage_flush();
  if (rmodeG & RMODE_MASTER) {
    // The slaves end with the master's run.
    parallel_tcl_command("icparallel end");
    // Sent after the slaves' end command on the same connection, so the collector reads that one
    // first.
    send_command(parG.self.collector_conn, "19");
  }
  // shutdown acts on the socket itself, so it also stops the copy a slave's companion inherited;
  // close alone would release just this process's descriptor.
  shutdown(parG.self.message_socket, SHUT_RDWR);
  close(parG.self.message_socket);
  close(parG.self.collector_conn);
  // Makes parallel_tcl_command and abort_parallel treat the collector as gone.
  parG.self.collector_conn = -1;
  if (parG.self.companion_pid > 0) {
    if (rmodeG & RMODE_MASTER) {
      // The collector prints its report and ends on its own.
      waitpid(parG.self.companion_pid, nullptr, 0);
    } else {
      // A companion's loop has no end of its own, so it is signalled first and then waited for.
      kill(parG.self.companion_pid, SIGINT);
      waitpid(parG.self.companion_pid, nullptr, 0);
    }
    // Keeps kill_companion from signalling a pid that the system may since have given to another
    // process.
    parG.self.companion_pid = 0;
  }
  for (int pid : starter_pidsG) waitpid(pid, nullptr, WNOHANG);
  timer_stat(bytes_sentG, bytes_receivedG);
  return 0;
}

int icparallel_func(ClientData, Tcl_Interp *interp, int argc, const char *argv[]) {
  if (argc < 2 || strcmp(argv[1], "-help") == 0) {
    Ymessage_print2(YMSG_ERROR, "icparallel", "Wrong # of args!\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icparallel init\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icparallel init maxprocessors <integer>\n");
    Ymessage_print2(YMSG_ERROR, nullptr, "icparallel end\n");
    return TCL_ERROR;
  }
  if (strcmp(argv[1], "init") == 0) {
    // parallel_init fills master_host on master and slave alike, so a second init, or one run on a
    // slave, returns TCL_OK and changes nothing.
    if (parG.self.master_host.empty()) {
      rmodeG |= RMODE_MASTER;
      Ymessage_print2(YMSG_PLAIN, nullptr, "\tParallel placement algorithm invoked.\n");
      Ymessage_print2(YMSG_PLAIN, nullptr, "\tMaster:%s\n", Yhostname());
      parallel_init(Yhostname(), 0);
      parallel_announce_design();
    }
    return TCL_OK;
  }
  if (strcmp(argv[1], "end") == 0) {
    // The role is saved first because the bits are cleared below, after parallel_end has used
    // them.
    const int role = rmodeG & (RMODE_MASTER | RMODE_SLAVE);
    if (role) parallel_end();
    // An empty name lets the master start a new run with a later init.
    if (role & RMODE_MASTER) parG.self.master_host.clear();
    rmodeG &= ~(RMODE_MASTER | RMODE_SLAVE);
    // A slave exists only for the run, so its whole process ends here, while the master returns to
    // its script.
    if (role & RMODE_SLAVE) {
      Ymessage_flush();
      sleep(2);
      Yprogram_exit(0);
    }
    return TCL_OK;
  }
  Ymessage_print2(YMSG_ERROR, "icparallel", "Unknown option:%s\n", argv[1]);
  Tcl_AppendResult(interp, "ERROR:", "icparallel", ":Unknown option:", argv[1], nullptr);
  return TCL_ERROR;
}

// The state of a parallel run shared by its processes' units: this
// process's own record, the master's (and its collector's) records of the
// hosts, and the work of one routing pass.
#pragma once
#include <string>
#include <vector>

#include "driver.h"

struct PARSELF {
  std::string host, master_host;
  int index;  // 1..N; the master is N
  double capability = 1.0;
  int message_port, message_socket = -1;
  int collector_port, collector_socket = -1;  // the master's collector or a slave's companion listens here
  int collector_conn = -1;  // the lasting connection to the collector
  int companion_conn = -1;  // a balancing slave's to its companion
  int connect_port;
  int pid, companion_pid;
};

// The master's (and collector's) record of a host beside its HOSTREC.
struct PARHOST {
  int message_port, collector_port, pid, companion_pid;
  int state;      // 1 waiting for its hello, 2 said hello, 3 index sent
  int duplicate;  // 0, or 1, 2, ... for earlier hosts of one name
  int master_mark;
  int conn = -1;            // the collector's end of the host's lasting connection
  int companion_conn = -1;  // the collector's lasting connection to its companion
  bool alive = true;
  double capability = 1.0;
  // The pass: the nets dealt to it and not yet reported, the shares it owes
  // an exchange for, and the routes it sent.
  std::vector<int> share;
  int owed;
  std::vector<unsigned char> routes;
};

// A process's part of a pass: its share, the routes the others sent it, and
// whether the collector let it go.
struct PARWORK {
  std::vector<int> share;
  std::vector<PARROUTE> received;
  bool got_share, exchanging, released;
};

struct PARSTATE {
  PARSELF self;
  HOSTTABLE *table;
  std::vector<PARHOST> hosts;  // 1..N, master and collector only
  int waiting;                 // hosts still to say hello
  int sequence;                // the release count
  int companion_mark;
  // A slave's share of the next pass that came in before its release from
  // the last (on another connection), kept for its next work order.
  std::vector<int> next_share;
  bool has_next_share;
  // The collector's: the design size and the master's connection.
  int numnets, numinsts, master_conn = -1;
  bool pass_open;
};
extern PARSTATE parG;

int server_init(int *port);
// Connects to a port of the loopback interface (a fresh socket per attempt,
// at most `attempts` of them (0: any number) within the run's time-out) and
// answers its challenge; -1 when it failed.
int client_connect(const char *host, int port, int attempts);
int parallel_send_to(int port, const std::string &text, const std::vector<unsigned char> &payload);
// The server loop of the collector (type 0), a companion (1) or a process
// (2), until a handler answers a result with bit 1.
int server_run(int type, int timeout, void (*on_timeout)(), void *data);
int interpret_msg(int socket, char *buffer, int length, void *data);
int interpret_collector(int socket, char *buffer, int length, void *data);
int interpret_companion(int socket, char *buffer, int length, void *data);
int parallel_refuse(int socket, const char *role, const std::string &why);
bool read_payload(int socket, long length, std::vector<unsigned char> *bytes, const char *routine);
void abort_parallel();
void kill_all();
void report_final_powers();

// The frame reader of a parallel run and the checks of what follows a
// frame, on arbitrary bytes from a peer: frames read one by one from a
// socket, each checked for the role the first byte picks, and the payload
// a message announces checked as net indices, route records or instance
// records of a design of 50 nets, 20 instances and 4 layers.
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const int role = data[0] % 3;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  const bool written = write(fds[0], data + 1, size - 1) == static_cast<ssize_t>(size - 1);
  shutdown(fds[0], SHUT_WR);
  std::vector<char> buffer(PAR_BUFFER + 1);
  for (int frames = 0; written && frames < 64; frames++) {
    int length = 0;
    fuzz::guarded([&] { length = fd_read(buffer.data(), PAR_BUFFER, fds[1]); });
    if (length < 0) {
      fds[1] = -1;  // closed by the reader
      break;
    }
    if (length == 0) break;
    PARMSG msg;
    std::string why;
    if (parallel_parse_frame(buffer.data(), length, role, &msg, &why)) continue;
    long bytes = 0;
    if ((msg.code != 5 && msg.code != 7 && msg.code != 9) || msg.words.size() < 2 ||
        !parallel_number(msg.words[1], 0, 8184, &bytes))
      continue;
    if (msg.code == 9) bytes = 12L * 20;
    std::vector<unsigned char> payload(static_cast<size_t>(bytes));
    if (bytes && !parallel_recv_all(fds[1], payload.data(), payload.size())) break;
    std::vector<int> nets;
    std::vector<PARROUTE> routes;
    std::vector<PARINSTANCE> insts;
    if (msg.code == 5) parallel_check_nets(payload.data(), bytes, 50, &nets, &why);
    if (msg.code == 7) parallel_check_routes(payload.data(), bytes, 50, 4, &routes, &why);
    if (msg.code == 9) parallel_check_instances(payload.data(), bytes, 20, &insts, &why);
  }
  close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
  return 0;
}

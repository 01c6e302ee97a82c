// The wire of a parallel run: frames of a 4-byte big-endian length and that
// many bytes of text, raw big-endian payloads behind some of them, and the
// shared-secret handshake that opens every connection.  Nothing a peer
// sends is used before it is checked: the length against the buffer, the
// message code against what the receiving role takes, the counts against
// the record sizes and every net or instance index against the design.
#include <arpa/inet.h>
#include <fcntl.h>
#include <nettle/hmac.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "ymessage.h"

// Running totals of the traffic. send_text adds its own frames with their 4-byte header, but
// parallel_send_all adds nothing, so whoever sends a payload through it has to count the bytes, as
// release_if_done does.
long bytes_sentG, bytes_receivedG;

namespace {

// A peer that does not answer the handshake within this time is dropped.
constexpr int kHandshakeMs = 3000;

// The codes each role takes and the number of words their text has (0:
// any number, for the command text of 11).
struct CodeRule {
  // The code itself counts as a word: "8 3" has two.
  int code, words;
};
const CodeRule kProcessCodes[] = {{3, 2}, {5, 2}, {7, 2}, {9, 4}, {10, 2}, {11, 0}};
// The seven words of code 1 are the code, the host name and five numbers.
const CodeRule kCollectorCodes[] = {{1, 7}, {4, 3}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {11, 0}, {12, 1}, {13, 1}, {19, 1}};
const CodeRule kCompanionCodes[] = {{13, 1}, {14, 1}};

// Returns true only when all the bytes have arrived; an error, a closed connection or a timeout
// gives false, possibly with part of the buffer filled. The limit applies to each wait for more
// bytes, not to the whole read, and a negative one waits without end.
bool read_all(int socket, void *to, size_t length, int timeout_ms) {
  auto *p = static_cast<unsigned char *>(to);
  while (length > 0) {
    if (timeout_ms >= 0) {
      pollfd pfd{socket, POLLIN, 0};
      int r = poll(&pfd, 1, timeout_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
    }
    ssize_t n = recv(socket, p, length > 8192 ? 8192 : length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, length -= static_cast<size_t>(n);
  }
  return true;
}

// Two digits per byte, high half first, so 10 becomes "0a". The handshake depends on this fixed
// width: 16 bytes give 32 characters and 32 bytes give 64.
std::string hex(const unsigned char *bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; i++) out += digits[bytes[i] >> 4], out += digits[bytes[i] & 15];
  return out;
}

// The casts come before the shifts because a byte is promoted to a signed int, in which a first
// byte of 128 or more would not fit after a shift by 24.
uint32_t be32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool parallel_send_all(int socket, const void *bytes, size_t length) {
  auto *p = static_cast<const unsigned char *>(bytes);
  while (length > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the process. send may take only part of the bytes, hence the loop.
    ssize_t n = send(socket, p, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, length -= static_cast<size_t>(n);
  }
  return true;
}

bool parallel_recv_all(int socket, void *to, size_t length) { return read_all(socket, to, length, -1); }

int send_command(int socket, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full text would have had, which is how a cut text is
  // recognised.
  const int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A text cut short would be a different message: it is not sent.
  if (n < 0 || n >= static_cast<int>(sizeof text)) {
    Ymessage_print2(YMSG_ERROR, "send_command", "message of %d characters is longer than 1023; not sent.\n", n);
    return -1;
  }
  return send_text(socket, text, n);
}

// Header and text are joined in one buffer and handed over together. The text "14" travels as the
// bytes 0, 0, 0, 2, followed by its two characters.
int send_text(int socket, const char *text, int n) {
  std::vector<unsigned char> frame(4 + static_cast<size_t>(n));
  const uint32_t length = htonl(static_cast<uint32_t>(n));
  memcpy(frame.data(), &length, 4);
  memcpy(frame.data() + 4, text, static_cast<size_t>(n));
  if (!parallel_send_all(socket, frame.data(), frame.size())) {
    Ymessage_print2(YMSG_ERROR, "send_command", "send problem: %s\n", strerror(errno));
    return -1;
  }
  bytes_sentG += n + 4;
  return 0;
}

// Reads one frame and returns the length of its text, which is ended by a NUL. On -1 the socket
// has already been closed here, so the caller must not close it again: the number may belong to
// another connection by then.
int fd_read(char *buffer, int size, int socket) {
  unsigned char header[4];
  ssize_t got = 0;
  // Even the 4 header bytes may arrive in pieces.
  while (got < 4) {
    ssize_t n = recv(socket, header + got, 4 - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Ymessage_print2(YMSG_ERROR, "fd_read", "socket disconnect: %s\n", strerror(errno));
    if (n <= 0) {
      close(socket);
      return -1;
    }
    got += n;
  }
  const int32_t length = static_cast<int32_t>(be32(header));
  if (length <= 0) return 0;
  // A length equal to the size is refused too, because the closing NUL needs a byte: a buffer of
  // 1024 holds at most 1023 characters.
  if (length >= size) {
    Ymessage_print2(YMSG_ERROR, "fd_read", "buffer exceeded:%d buffer:%d\n", length, size);
    return 0;
  }
  if (!read_all(socket, buffer, static_cast<size_t>(length), -1)) {
    close(socket);
    return -1;
  }
  buffer[length] = '\0';
  return length;
}

// Returns 0 for an accepted message and 1 with the reason in why. The text is stored before the
// first check, so a caller can still print a message that was refused.
int parallel_parse_frame(const char *text, int length, int role, PARMSG *msg, std::string *why) {
  msg->code = -1;
  msg->words.clear();
  msg->text.assign(text, static_cast<size_t>(length));
  // Words are later handed on as C strings, which would end at a NUL and hide whatever follows it.
  if (memchr(text, '\0', static_cast<size_t>(length))) return *why = "text holds a NUL byte", 1;
  size_t at = 0;
  const std::string &t = msg->text;
  // After the last word at becomes npos, and a search starting there finds nothing, which ends the
  // loop.
  while ((at = t.find_first_not_of(" \t\n", at)) != std::string::npos) {
    size_t end = t.find_first_of(" \t\n", at);
    msg->words.push_back(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  if (msg->words.empty()) return *why = "empty message", 1;
  char *end = nullptr;
  const long code = strtol(msg->words[0].c_str(), &end, 10);
  // The whole first word must be the number, so "5x" is refused.
  if (*end || code < 0 || code > 99) return *why = "no message code", 1;
  msg->code = static_cast<int>(code);
  // A role other than collector or companion falls through to the table of the processes.
  const CodeRule *first = role == PAR_COLLECTOR ? kCollectorCodes : role == PAR_COMPANION ? kCompanionCodes : kProcessCodes;
  const size_t count = role == PAR_COLLECTOR   ? std::size(kCollectorCodes)
                       : role == PAR_COMPANION ? std::size(kCompanionCodes)
                                               : std::size(kProcessCodes);
  for (size_t i = 0; i < count; i++) {
    if (first[i].code != code) continue;
    if (first[i].words && static_cast<int>(msg->words.size()) != first[i].words)
      return *why = "message " + std::to_string(code) + " with " + std::to_string(msg->words.size()) + " words", 1;
    // Every word after the code is a number, but for the command text and
    // the hello's host name.
    for (size_t w = 1; w < msg->words.size() && code != 11; w++) {
      if (code == 1 && w == 1) continue;
      const char *s = msg->words[w].c_str();
      // strtod lets fractions such as "2.5" pass. Where a whole number is needed, the handler
      // still has to call parallel_number.
      strtod(s, &end);
      if (*end || !*s) return *why = "message " + std::to_string(code) + ": word " + msg->words[w] + " is no number", 1;
    }
    return 0;
  }
  return *why = "message code " + std::to_string(code) + " is not taken here", 1;
}

// Accepts a whole decimal number from low to high, both included. On failure *value keeps what it
// had.
bool parallel_number(const std::string &word, long low, long high, long *value) {
  char *end = nullptr;
  // strtol sets errno when a number overflows but does not reset it, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  long v = strtol(word.c_str(), &end, 10);
  if (errno || *end || word.empty() || v < low || v > high) return false;
  *value = v;
  return true;
}

// An empty payload is valid and gives an empty list. After a failure the list is empty as well, so
// a partly checked list is not left behind. Duplicates pass; the collector removes them itself.
int parallel_check_nets(const unsigned char *bytes, long length, int numnets, std::vector<int> *nets, std::string *why) {
  nets->clear();
  if (length < 0 || length % 4) return *why = "net payload of " + std::to_string(length) + " bytes", 1;
  for (long i = 0; i < length; i += 4) {
    const int32_t net = static_cast<int32_t>(be32(bytes + i));
    // The value is signed, so the bytes 255, 255, 255, 255 read as -1 and fail the lower limit.
    if (net < 1 || net > numnets) return *why = "net index " + std::to_string(net) + " out of range", nets->clear(), 1;
    nets->push_back(net);
  }
  return 0;
}

// All or nothing: one bad record empties the result and refuses the whole payload. The reason
// names the record, counting from 1.
int parallel_check_routes(const unsigned char *bytes, long length, int numnets, int nlayers,
                          std::vector<PARROUTE> *routes, std::string *why) {
  routes->clear();
  if (length < 0 || length % PAR_ROUTE_BYTES || length > PAR_ROUTE_BYTES * PAR_ROUTES_PER_FILL)
    return *why = "route payload of " + std::to_string(length) + " bytes", 1;
  for (long i = 0; i < length; i += PAR_ROUTE_BYTES) {
    const unsigned char *p = bytes + i;
    PARROUTE r;
    r.x1 = static_cast<int32_t>(be32(p)), r.y1 = static_cast<int32_t>(be32(p + 4));
    r.x2 = static_cast<int32_t>(be32(p + 8)), r.y2 = static_cast<int32_t>(be32(p + 12));
    r.net = static_cast<int32_t>(be32(p + 16));
    // The last word carries two fields, flags in the upper 16 bits and layer in the lower: 196610
    // is 3 * 65536 + 2, so flags 3 and layer 2.
    const uint32_t word = be32(p + 20);
    r.flags = static_cast<int>(word >> 16), r.layer = static_cast<int>(word & 0xffff);
    const std::string which = "route record " + std::to_string(i / PAR_ROUTE_BYTES + 1) + ": ";
    if (r.net < 1 || r.net > numnets) return *why = which + "net index out of range", routes->clear(), 1;
    if (r.layer < 1 || r.layer > nlayers) return *why = which + "layer out of range", routes->clear(), 1;
    if (!td_wire_or_via(r.flags)) return *why = which + "flags of no wire or via", routes->clear(), 1;
    // Both comparisons are strict, so a rectangle without width or height is refused, as is one
    // with its corners swapped.
    if (!(r.x1 < r.x2 && r.y1 < r.y2)) return *why = which + "empty rectangle", routes->clear(), 1;
    routes->push_back(r);
  }
  return 0;
}

// The inverse of the decoding in parallel_check_routes; a change of the layout has to be made in
// both. p must have room for 24 bytes. The layer is masked so that it cannot spill into the flags,
// and of the flags only the low 16 bits survive.
void parallel_put_route(unsigned char *p, const PARROUTE &r) {
  const uint32_t words[6] = {static_cast<uint32_t>(r.x1), static_cast<uint32_t>(r.y1), static_cast<uint32_t>(r.x2),
                             static_cast<uint32_t>(r.y2), static_cast<uint32_t>(r.net),
                             static_cast<uint32_t>(r.flags) << 16 | static_cast<uint32_t>(r.layer & 0xffff)};
  for (int i = 0; i < 6; i++) {
    const uint32_t be = htonl(words[i]);
    memcpy(p + 4 * i, &be, 4);
  }
}

int parallel_check_instances(const unsigned char *bytes, long length, int numinsts, std::vector<PARINSTANCE> *out,
                             std::string *why) {
  out->clear();
  // The payload must hold exactly one 12-byte record per instance of the design; fewer is an error
  // as much as more.
  if (length != 12L * numinsts) return *why = "instance payload of " + std::to_string(length) + " bytes", 1;
  for (long i = 0; i < length; i += 12) {
    PARINSTANCE r;
    // The first word is shared: its top byte is the orientation, the other 24 bits the index. The
    // bytes 5, 0, 1, 44 mean orientation 5 and instance 300.
    r.orient = bytes[i];
    r.index = static_cast<int>(be32(bytes + i) & 0xffffff);
    r.x = static_cast<int32_t>(be32(bytes + i + 4));
    r.y = static_cast<int32_t>(be32(bytes + i + 8));
    if (r.index < 1 || r.index > numinsts) return *why = "instance index " + std::to_string(r.index) + " out of range", out->clear(), 1;
    if (r.orient > 7) return *why = "orientation " + std::to_string(r.orient) + " unknown", out->clear(), 1;
    out->push_back(r);
  }
  return 0;
}

// ---------------------------------------------------------------- the shared secret

int parallel_load_secret(std::string *secret, std::string *why) {
  secret->clear();
  const char *name = getenv("ICPARALLEL_KEY");
  if (!name || !*name) return *why = "no shared secret: set ICPARALLEL_KEY to a file of mode 0600 that holds it", 1;
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_CLOEXEC keeps the
  // descriptor out of programs started later.
  int fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return *why = std::string("the shared-secret file ") + name + " cannot be read", 1;
  }
  // The checks use the opened descriptor, so they concern the same file that is read below. The
  // mask 077 catches any right of group or others: 0640 is refused, 0400 passes.
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077)) {
    close(fd);
    return *why = std::string("the shared-secret file ") + name + " must be the user's own with mode 0600", 1;
  }
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) n--;
  // Measured after trailing line ends are removed: 16 characters and a newline are just enough. A
  // failed read leaves n at -1 and ends here too.
  if (n < 16) {
    memset(buffer, 0, sizeof buffer);
    return *why = std::string("the shared secret in ") + name + " is shorter than 16 bytes", 1;
  }
  secret->assign(buffer, static_cast<size_t>(n));
  memset(buffer, 0, sizeof buffer);
  return 0;
}

void parallel_hmac(const std::string &key, const std::string &message, unsigned char digest[32]) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t *>(key.data()));
  hmac_sha256_update(&ctx, message.size(), reinterpret_cast<const uint8_t *>(message.data()));
  hmac_sha256_digest(&ctx, 32, digest);
  memset(&ctx, 0, sizeof ctx);
}

// Looks at all n bytes whatever it finds, so the time taken does not tell where the first
// difference is.
bool parallel_equal(const unsigned char *a, const unsigned char *b, size_t n) {
  unsigned char diff = 0;
  for (size_t i = 0; i < n; i++) diff |= a[i] ^ b[i];
  return diff == 0;
}

// The acceptor asks "0 <challenge>", the connector answers "0 <keyed hash
// of the challenge>": a frame of the connector is read only after that.
int parallel_auth_accept(int socket, const std::string &secret) {
  unsigned char nonce[16];
  if (getrandom(nonce, sizeof nonce, 0) != sizeof nonce) return 1;
  // Both ends hash this 32-character hex text, not the 16 raw bytes; hashing the raw bytes at one
  // end would make every handshake fail.
  const std::string challenge = hex(nonce, sizeof nonce);
  const std::string ask = "0 " + challenge;
  if (send_text(socket, ask.c_str(), static_cast<int>(ask.size()))) return 1;
  unsigned char header[4];
  if (!read_all(socket, header, 4, kHandshakeMs)) return 1;
  const uint32_t length = be32(header);
  char answer[80] = "";
  // The length is compared before the read, so at most 66 bytes go into the 80 of answer.
  if (length != 2 + 64 || !read_all(socket, answer, length, kHandshakeMs)) return 1;
  if (answer[0] != '0' || answer[1] != ' ') return 1;
  unsigned char expected[32];
  parallel_hmac(secret, challenge, expected);
  const std::string want = "0 " + hex(expected, 32);
  return parallel_equal(reinterpret_cast<const unsigned char *>(answer), reinterpret_cast<const unsigned char *>(want.data()),
                        want.size())
             ? 0
             : 1;
}

// Returns 0 once the answer has been sent. That does not mean it was accepted, because the
// acceptor sends no verdict; a refusal shows up later on the connection.
int parallel_auth_connect(int socket, const std::string &secret, int challenge_ms) {
  unsigned char header[4];
  char ask[40];
  // The caller sets how long to wait for the challenge to begin; the rest of it falls under the
  // fixed handshake limit.
  if (!read_all(socket, header, 4, challenge_ms)) return 1;
  const uint32_t length = be32(header);
  if (length != 2 + 32 || !read_all(socket, ask, length, kHandshakeMs) || ask[0] != '0' || ask[1] != ' ') return 1;
  unsigned char digest[32];
  // ask is not ended by a NUL, hence the explicit length of 32.
  parallel_hmac(secret, std::string(ask + 2, 32), digest);
  const std::string answer = "0 " + hex(digest, 32);
  return send_text(socket, answer.c_str(), static_cast<int>(answer.size())) ? 1 : 0;
}

std::string parallel_peer_name(int socket) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  if (getpeername(socket, reinterpret_cast<sockaddr *>(&addr), &length) != 0) return "peer on socket " + std::to_string(socket);
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(addr.sin_port));
}

// ---------------------------------------------------------------- a pass's deal and fills

std::vector<std::vector<int>> parallel_deal(const std::vector<int> &nets, int hosts) {
  // Entry 0 stays empty so that shares can be numbered from 1. With no host the result is that one
  // empty entry and the nets are not dealt.
  std::vector<std::vector<int>> shares(static_cast<size_t>(std::max(hosts, 0)) + 1);
  if (hosts < 1) return shares;
  std::vector<int> sorted = nets;
  std::sort(sorted.begin(), sorted.end());
  // Dealing in turn keeps the sizes within one of each other: nets 9 2 7 5 4 for 2 hosts give 2 5
  // 9 and 4 7.
  for (size_t i = 0; i < sorted.size(); i++) shares[i % hosts + 1].push_back(sorted[i]);
  return shares;
}

// Packs the next fill and moves *next past it. True means the fill was full and another call is
// needed: 682 routes give two full fills, then an empty one with false.
bool exchange_fill(const std::vector<PARROUTE> &routes, size_t *next, std::vector<unsigned char> *bytes) {
  // The inner minimum keeps the unsigned subtraction from wrapping round when *next lies beyond
  // the end.
  const size_t take = std::min<size_t>(PAR_ROUTES_PER_FILL, routes.size() - std::min(*next, routes.size()));
  bytes->assign(take * PAR_ROUTE_BYTES, 0);
  for (size_t i = 0; i < take; i++) parallel_put_route(bytes->data() + i * PAR_ROUTE_BYTES, routes[*next + i]);
  *next += take;
  return take == PAR_ROUTES_PER_FILL;
}


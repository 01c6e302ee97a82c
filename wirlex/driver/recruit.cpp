// Recruiting the hosts of a parallel run: each host's Expect script found,
// each host asked for its machine type (and, behind an Expect login, for
// its shell), the hosts that answered kept in front and counted.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "ystring.h"
#include "ysystem.h"

namespace {

// Finds out which hosts of a table can take part in a parallel run. ICremote_find_host_info
// prepares each record, then calls remote_host_query, which runs a command on the host directly or
// through its Expect script and picks one word out of the output. Hosts with a machine type are
// moved to the front of the 1-based table, which is cut to them. The output is split by words_of,
// which treats '#' as a blank, so "# linux" gives the single word "linux".
std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" #\r\t\n", at)) != std::string::npos) {
    size_t end = line.find_first_of(" #\r\t\n", at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

// A script that someone else could have changed is not run with the user's rights.
bool owner_only(const std::string &path) {
  struct stat st;
  // 022 are the write bits of group and others: mode 0644 passes, 0664 does not. stat follows
  // links, so it is the target that is judged.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && !(st.st_mode & 022);
}

}  // namespace

// An absolute path is taken as it stands. Of any other name only the last part is used, so
// "site/login.exp" is looked for as .zorvex/Expect/login.exp under HOME. A null or empty name ends
// in the same message and an empty answer.
std::string remote_expect_script(const char *script) {
  std::string path;
  if (script && script[0] == '/') {
    path = script;
  } else if (script && *script) {
    const char *home = getenv("HOME");
    const char *base = strrchr(script, '/');
    path = std::string(home ? home : "") + "/.zorvex/Expect/" + (base ? base + 1 : script);
  }
  if (!path.empty() && owner_only(path)) return path;
  Ymessage_print2(YMSG_ERROR, "ICremote_find_host_info", "expect script:%s not found.\n", script ? script : "");
  return "";
}

// Kind 0 asks for the machine type, any other kind for the login shell. The answer is a single
// word, or empty when none could be had; bit 0x01 of bits traces the commands and the raw output.
std::string remote_host_query(HOSTTABLE *table, HOSTREC *host, int kind, int bits) {
  const char *routine = kind == 0 ? "find_host_type" : "find_shell_type";
  const char *local_root = getenv("ICDIR");
  const std::string root = ICremote_calc_icdir(table, host, local_root ? local_root : "");
  // Only the machine-type program's path is the host file's; the shell
  // question is a fixed text for the remote shell to expand.
  if (kind == 0 && !remote_words_printable({root + "/bin/torvid"}, host->name)) return "";
  const std::string command = kind == 0 ? remote_quote(root + "/bin/torvid") : std::string("echo $SHELL");
  std::vector<std::string> argv = remote_shell_argv(host);
  const std::string prefix = ICremote_rhost_cmd(host);
  // Serves the messages only. What is run is the argument vector or, behind an Expect login, the
  // bare command.
  const std::string full = prefix + " " + command;
  if (bits & 0x01) {
    if (host->expect_script)
      Ymessage_print2(YMSG_IMMEDIATE, routine, "expect script cmd:%s on host:%s\n", command.c_str(), host->name);
    else
      Ymessage_print2(YMSG_IMMEDIATE, routine, "cmd:%s\n", full.c_str());
  }
  std::string answer;
  if (host->expect_script) {
    if (!table->interp) return "";
    std::string raw;
    if (!ICremote_expect_exec(table->interp, host->expect_script, host->name, host->login, command, bits | 0x0c,
                              &raw)) {
      Ymessage_print2(YMSG_ERROR, routine,
                      "no response from the Expect script.  Try setting the variables %cexp_internal%c and "
                      "%clog_user%c to true in your Expect script and rerunning the script to get more information "
                      "on the source of the problem.\n",
                      '"', '"', '"', '"');
      return "";
    }
    if (bits & 0x01) Ymessage_print2(YMSG_IMMEDIATE, routine, "%s[%s](raw) : %s\n", routine, host->name, raw.c_str());
    // The Expect route takes the first word of the output, whereas the direct route below judges
    // line by line.
    std::vector<std::string> w = words_of(raw);
    return w.empty() ? "" : w[0];
  }
  argv.push_back(command);
  std::vector<char *> vec;
  // The vector points into the strings of argv, so argv must not change from here until the
  // command is started.
  for (std::string &w : argv) vec.push_back(w.data());
  vec.push_back(nullptr);
  int pid = 0;
  FILE *in = _Yexec_pipe(vec.data(), YEXEC_STDOUT, &pid, nullptr);
  if (!in) return "";
  bool noise = false;
  char line[1024];
  while (fgets(line, sizeof line, in)) {
    if (bits & 0x01) Ymessage_print2(YMSG_IMMEDIATE, routine, "%s[%s]:%s", routine, host->name, line);
    std::vector<std::string> w = words_of(line);
    // Only a line of exactly one word can be the answer, and the last such line wins. "Permission
    // denied" has two words and so counts as noise, as do blank lines and a word starting with
    // "Den".
    if (w.size() == 1 && w[0].compare(0, 3, "Den") != 0)
      answer = w[0];
    else
      noise = true;
  }
  fclose(in);
  // The child is waited for after its output was read to the end; waiting first could hang on a
  // full pipe. Its exit status is not looked at, only the word it printed counts.
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (answer.empty()) {
    Ymessage_print2(YMSG_ERROR, routine, kind == 0 ? "Problem finding host type on %s.\n" : "Problem finding shell type on %s.\n",
                    host->name);
    // Output without a usable word leads to the hint about permissions, complete silence to the
    // one about the mount and ICDIR.
    if (noise) {
      Ymessage_print2(YMSG_ERROR, routine, "Make sure the rsh/ssh permissions (.rhosts files) ");
      Ymessage_print2(YMSG_ERROR, routine, "have been defined properly.\n");
      Ymessage_print2(YMSG_ERROR, routine, "Make sure that the following command manually works in a shell:\n");
      Ymessage_print2(YMSG_ERROR, routine, "   %s\n\n", full.c_str());
    } else {
      Ymessage_print2(YMSG_ERROR, routine, "Make sure mounting point and ICDIR ");
      Ymessage_print2(YMSG_ERROR, routine, "environment variables are defined properly.\n\n");
    }
  } else if (Ymessage_get_mode() & YMSGMODE_VERBOSE) {
    Ymessage_print2(YMSG_PLAIN, routine, "%s[%s]:%s\n", routine, host->name, answer.c_str());
  }
  return answer;
}

// Returns the number of hosts kept, or 0 when fewer than two answered or there is no table. Even
// with a return of 0 the table has been reordered and its count cut.
int ICremote_find_host_info(HOSTTABLE *table, int bits) {
  if (!table) return 0;
  const int n = table->count;
  for (int h = 1; h <= n; h++) {
    HOSTREC *host = table->hosts[h];
    host->daemon_port = 0;
    if (host->shell_opts) Ystr_remove_dquotes(host->shell_opts);
    if (!host->remote_shell) host->remote_shell = strdup("ssh");
    if (host->expect_script) {
      const std::string path = remote_expect_script(host->expect_script);
      if (!path.empty()) {
        free(host->expect_script);
        host->expect_script = strdup(path.c_str());
      }
    }
  }
  // One interpreter is shared by the hosts of the table. The loop ends as soon as it exists, and
  // one already in the table is used again.
  for (int h = 1; h <= n && !table->interp; h++)
    if (table->hosts[h]->expect_script) {
      // The login scripts run in an interpreter of their own.
      table->interp = Tcl_CreateInterp();
      Tcl_Init(table->interp);
    }
  std::map<std::string, std::string> types;
  int typed = 0;
  for (int h = 1; h <= n; h++) {
    HOSTREC *host = table->hosts[h];
    // A name listed twice is asked only once. Empty answers are not remembered, so a silent host
    // is tried again for each of its entries.
    auto known = types.find(host->name);
    std::string type = known != types.end() ? known->second : remote_host_query(table, host, 0, bits);
    if (!type.empty()) {
      types[host->name] = type;
      host->machine_type = strdup(type.c_str());
      typed++;
    }
    free(host->shell);
    // Only hosts behind an Expect script are asked for their shell; the others get "sh", as does a
    // host that gives no answer.
    std::string shell = host->expect_script && !host->daemon_port ? remote_host_query(table, host, 1, bits) : "";
    host->shell = strdup(shell.empty() ? "sh" : shell.c_str());
  }
  // The hosts without a type go behind those with one.
  int i = 1, j = n;
  // After a swap i stays put, because the host that came in from the back has not been looked at
  // yet. With A typed, B untyped and C typed, B changes places with C and the result is A, C, B.
  while (i <= j) {
    if (!table->hosts[i]->machine_type)
      std::swap(table->hosts[i], table->hosts[j]), j--;
    else
      i++;
  }
  const int k = typed;
  // Only when a host was dropped is the local machine, if it is among those kept, moved to the
  // last kept place. With a full answer the order stays as it was.
  if (k != n) {
    for (int h = 1; h <= k; h++)
      if (strcmp(table->hosts[h]->name, Yhostname()) == 0) {
        std::swap(table->hosts[h], table->hosts[k]);
        break;
      }
    // The dropped hosts stay in the array beyond the count, which is why the last loop runs to the
    // old n to number them too.
    table->count = k;
  }
  for (int h = 1; h <= k; h++) {
    if (h == 1) Ymessage_print2(YMSG_PLAIN, "ICremote_find_host_info", "Hosts recruited for parallel processing:\n");
    table->hosts[h]->index = h;
    Ymessage_print2(YMSG_PLAIN, nullptr, "   %s\n", table->hosts[h]->name);
  }
  for (int h = k + 1; h <= n; h++) table->hosts[h]->index = h;
  if (k >= 2) return k;
  Ymessage_print2(YMSG_ERROR, "ICremote_find_host_info", "Less than two machines responded. Reverting to sequential mode.\n\n");
  return 0;
}

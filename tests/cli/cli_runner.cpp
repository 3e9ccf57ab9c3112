/*
 * Starts the built program with posix_spawn on three pipes, feeds its standard input from a thread
 * while polling standard output and standard error until both close, then waits for its exit
 * status. The child's environment is the test's with every TESSALY_ variable dropped, plus a
 * program folder and whatever the options add. EndpointsFile writes a temporary file of "KEY =
 * base URL" lines for the program to read. PgSchema makes a schema named by prefix and process id
 * in the cluster from TESSALY_TEST_PG_URL and gives a connection URL whose search_path selects it.
 */
#include "cli/cli_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace tessaly::test {

// Splits on LF without a trailing empty line: "x\ny\n" gives "x" and "y", "a\n\nb" gives "a", ""
// and "b", and empty output gives no lines.
std::vector<std::string> CliResult::lines() const {
  std::vector<std::string> out_lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    out_lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return out_lines;
}

CliResult run_cli(const std::vector<std::string>& args, const CliOptions& options) {
  // A program that ends before reading all its input must not end the test with SIGPIPE.
  static const bool ignore_sigpipe = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)ignore_sigpipe;
  TempFolder folder;
  // The fresh folder lasts only for this call.
  std::string program_folder = options.program_folder.empty() ? folder.path() : options.program_folder;
  int in[2], out[2], err[2];
  // Close-on-exec, so that a program started at the same time from another thread does not hold
  // this one's pipe ends open (its standard input would never see the end).
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 actions run before the closes, so descriptors 0, 1 and 2 stay open in the child after
  // all six pipe ends are closed there.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);

  const std::string program = options.program.empty() ? std::string(TESSALY_CLI) : options.program;
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_text, which must stay alive until posix_spawn returns.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's environment, with the program folder of this run, no pacing file and none of the
  // program's other variables but those the options name.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // rfind with position 0 is a prefix test; any variable starting with TESSALY_ is dropped, so
    // the program sees only the ones added below.
    if (entry.rfind("TESSALY_", 0) != 0) env_text.push_back(entry);
  }
  if (!options.usual_program_folder) env_text.push_back("TESSALY_PROGRAM_FOLDER=" + program_folder);
  env_text.insert(env_text.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn does not search PATH, so the program must be named by a path.
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  // Standard input on its own thread, so a program that writes before it reads never blocks.
  std::thread feeder([fd = in[1], input = options.input] {
    size_t done = 0;
    while (done < input.size()) {
      // Loops over partial writes; a program that closed its input makes write fail (SIGPIPE is
      // ignored) and feeding stops, and closing the write end gives the program end of file.
      ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  });
  std::thread signaller;
  // Captures by reference; it is joined before this function returns.
  if (options.while_running) signaller = std::thread([&] { options.while_running(pid); });

  CliResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // With no timeout this waits until either pipe has data or closes.
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up with no data left makes read return 0, which closes that pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        // A negative fd makes poll ignore the entry from then on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  feeder.join();
  if (signaller.joinable()) signaller.join();
  // A program killed by a signal reports 128 plus its number, e.g. 137 for SIGKILL (9).
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

CliOptions with_input(std::string bytes) {
  CliOptions options;
  options.input = std::move(bytes);
  return options;
}

CliOptions in_folder(std::string folder) {
  CliOptions options;
  options.program_folder = std::move(folder);
  return options;
}

EndpointsFile::EndpointsFile(const std::vector<std::pair<const char*, const fakes::FakeServer*>>& keys) {
  char name[] = "/tmp/tessaly-endpoints-XXXXXX";
  // mkstemp makes a unique file; it is closed and reopened by name so that the stream can write
  // it.
  int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  path_ = name;
  std::ofstream file(path_);
  for (const auto& [key, server] : keys) file << key << " = " << server->base_url() << "\n";
}

// Removes the file when the object goes.
EndpointsFile::~EndpointsFile() { std::remove(path_.c_str()); }

namespace {

void run_sql(const char* url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url);
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  PGresult* result = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
}

}  // namespace

PgSchema::PgSchema(bool wanted, const std::string& prefix) {
  const char* url = std::getenv("TESSALY_TEST_PG_URL");
  // Not wanted or no cluster named: name and URL stay empty, and the destructor does nothing.
  if (!wanted || !url) return;
  name_ = prefix + std::to_string(::getpid());
  run_sql(url, "CREATE SCHEMA " + name_);
  // Adds the encoded "-c search_path=NAME" as an options parameter, after "?" or after "&" when
  // the URL already has a query.
  url_ = std::string(url) + (std::string(url).find('?') == std::string::npos ? "?" : "&") +
         "options=-c%20search_path%3D" + name_;
}

PgSchema::~PgSchema() {
  // Reads the cluster URL from the environment again.
  if (!name_.empty()) run_sql(std::getenv("TESSALY_TEST_PG_URL"), "DROP SCHEMA " + name_ + " CASCADE");
}

}  // namespace tessaly::test

// What recording into the results store adds to an inclusion run: DOMAINS domains against the
// fake search service on loopback, through a sink that formats every row as the command line
// does, with the recording (a recording sink, the Recorder's batches, the run ended and the rest
// written before the clock stops) and without it (--no-record), in turns, RUNS times each. The
// tool runs without its pauses between queries, so the run is as short as its requests and
// parsing make it and the recording's share as large as it can be (with the pauses, the same
// recording sits beside a run of several minutes). Both wall time and the process's processor
// time are given. On a busy machine a loopback run varies from run to run by more than the
// recording costs, so the recording's own cost is also measured alone: the sink calls of one run
// played again through the recording sink into the store (wall time until the run's last batch
// is written), beside the same calls without the recording, as a share of the run's time.
//   net_bench_recording [DOMAINS] [RUNS] [STORE]   STORE: a store address (default: an SQLite
//                                                  file in a temporary folder)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/jobs/job.h"
#include "core/store/store_service.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "monitor/recording.h"
#include "research/inclusion.h"

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;

// The command line's row: the export line of each domain once its last count is in.
class Lines : public InclusionSink {
 public:
  void row_started(int, const Text& domain) override { row_ = {domain, {}, {}, {}, {}}; }
  void count_found(int position, int column, const Text& count, ItemOutcome) override {
    Text* cells[] = {&row_.total, &row_.day, &row_.week, &row_.links};
    *cells[column - 2] = count;
    if (column == 5) out += inclusion_export_line(position, row_) + "\n";
  }
  std::string out;

 private:
  InclusionRow row_;
};

// The calls a run made to its sink, to play them again.
class CallLog : public InclusionSink {
 public:
  void row_started(int position, const Text& domain) override { calls_.push_back({position, 0, domain, {}}); }
  void count_found(int position, int column, const Text& count, ItemOutcome outcome) override {
    calls_.push_back({position, column, count, outcome});
  }
  void play(InclusionSink& sink) const {
    for (const Call& c : calls_)
      if (c.column == 0)
        sink.row_started(c.position, c.text);
      else
        sink.count_found(c.position, c.column, c.text, c.outcome);
  }

 private:
  struct Call {
    int position, column;
    Text text;
    ItemOutcome outcome;
  };
  std::vector<Call> calls_;
};

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
  double wall_ms, cpu_ms;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Job job;
  const int domains = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::string address = argc > 3 ? argv[3] : "";
  std::string folder;
  if (address.empty()) {
    folder =
        (std::filesystem::temp_directory_path() / ("tessaly-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    address = folder + "/results.db";
  }

  fakes::FakeServer server;
  fakes::FakeBaiduSearch baidu(server);
  InclusionOptions options;
  options.query_wait_ms = 0;
  options.domain_wait_ms = 0;
  for (int i = 0; i < domains; ++i) {
    const std::string domain = "site" + std::to_string(i) + ".com";
    baidu.set_site(domain, {std::to_string(1000 + i), std::to_string(i % 7), std::to_string(i % 50),
                            std::to_string(i % 300)});
    options.domains.push_back(domain);
  }
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});

  store::StoreService recording_on(address, true), recording_off(address, false);
  if (auto opened = recording_on.store(); !opened.ok()) {
    std::fprintf(stderr, "net_bench_recording: %s\n", opened.error.c_str());
    return 1;
  }
  auto run = [&](store::StoreService& service) {
    const auto start = Clock::now();
    const double cpu_start = cpu_ms();
    Lines lines;
    store::RunRecording recording(&service, store::Tool::Inclusion);
    monitor::InclusionRecording recorded(lines, recording);
    run_inclusion_query(job, options, recorded);
    const store::StoreStatus status = recording.finish(store::RunEnd::Done);
    if (!status.ok()) std::fprintf(stderr, "net_bench_recording: %s\n", status.error.c_str());
    return Timing{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                  cpu_ms() - cpu_start};
  };
  run(recording_off);  // warm: connections, pages, caches
  std::vector<double> with, without, with_cpu, without_cpu;
  auto add = [](std::vector<double>& wall, std::vector<double>& cpu, Timing t) {
    wall.push_back(t.wall_ms);
    cpu.push_back(t.cpu_ms);
  };
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      add(with, with_cpu, run(recording_on));
      add(without, without_cpu, run(recording_off));
    } else {
      add(without, without_cpu, run(recording_off));
      add(with, with_cpu, run(recording_on));
    }
  }
  auto range = [](const std::vector<double>& v) {
    return std::pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  std::printf("inclusion run of %d domains (%d queries) on loopback, into %s; median of %d runs in turns:\n",
              domains, 4 * domains, recording_on.store().value->location().c_str(), runs);
  const auto [w0, w1] = range(with);
  const auto [n0, n1] = range(without);
  std::printf("  recorded     wall %8.1f ms (%.1f-%.1f)   processor %8.1f ms\n", median(with), w0, w1,
              median(with_cpu));
  std::printf("  --no-record  wall %8.1f ms (%.1f-%.1f)   processor %8.1f ms\n", median(without), n0, n1,
              median(without_cpu));
  std::printf("  recording adds: wall %+.2f %%, processor %+.2f %%\n",
              (median(with) - median(without)) * 100 / median(without),
              (median(with_cpu) - median(without_cpu)) * 100 / median(without_cpu));

  // The recording alone: one run's sink calls played again, with and without it.
  CallLog log;
  run_inclusion_query(job, options, log);
  auto replay = [&](store::StoreService& service) {
    const auto start = Clock::now();
    const double cpu_start = cpu_ms();
    Lines lines;
    store::RunRecording recording(&service, store::Tool::Inclusion);
    monitor::InclusionRecording recorded(lines, recording);
    log.play(recorded);
    recording.finish(store::RunEnd::Done);
    return Timing{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                  cpu_ms() - cpu_start};
  };
  std::vector<double> alone, alone_cpu, bare, bare_cpu;
  for (int r = 0; r < 3 * runs; ++r) {
    add(alone, alone_cpu, replay(recording_on));
    add(bare, bare_cpu, replay(recording_off));
  }
  const double cost = median(alone) - median(bare);
  std::printf(
      "  the recording alone (the run's sink calls again, %d times): %.1f ms wall, %.1f ms processor\n"
      "  (without it %.1f ms): %.2f %% of the run without recording\n",
      3 * runs, median(alone), median(alone_cpu), median(bare), cost * 100 / median(without));
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}

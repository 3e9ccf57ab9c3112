// What recording into the results store adds to an inclusion run: DOMAINS domains against the
// fake search service on loopback, through a sink that formats every row as the command line
// does, with the recording (a recording sink, the Recorder's batches, the run ended and the rest
// written before the clock stops) and without it (--no-record), in turns, RUNS times each. The
// tool runs without its pauses between queries, so the run is as short as its requests and
// parsing make it and the recording's share as large as it can be (with the pauses, the same
// recording sits beside a run of several minutes).
//   net_bench_recording [DOMAINS] [RUNS] [STORE]   STORE: a store address (default: an SQLite
//                                                  file in a temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/store_service.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "monitor/recording.h"
#include "research/inclusion.h"

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;

// The command line's row: the export line of each domain once its last count is in.
class Lines : public research::InclusionSink {
 public:
  void row_started(int, const Text& domain) override { row_ = {domain, {}, {}, {}, {}}; }
  void count_found(int position, int column, const Text& count, ItemOutcome) override {
    Text* cells[] = {&row_.total, &row_.day, &row_.week, &row_.links};
    *cells[column - 2] = count;
    if (column == 5) out += research::inclusion_export_line(position, row_) + "\n";
  }
  std::string out;

 private:
  research::InclusionRow row_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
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
  research::InclusionOptions options;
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
    Lines lines;
    store::RunRecording recording(&service, store::Tool::Inclusion);
    monitor::InclusionRecording recorded(lines, recording);
    research::run_inclusion_query(options, recorded);
    const store::StoreStatus status = recording.finish(store::RunEnd::Done);
    if (!status.ok()) std::fprintf(stderr, "net_bench_recording: %s\n", status.error.c_str());
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  run(recording_off);  // warm: connections, pages, caches
  std::vector<double> with, without;
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      with.push_back(run(recording_on));
      without.push_back(run(recording_off));
    } else {
      without.push_back(run(recording_off));
      with.push_back(run(recording_on));
    }
  }
  const double a = median(with), b = median(without);
  std::printf("inclusion run of %d domains (%d queries) on loopback, median of %d runs in turns:\n", domains,
              4 * domains, runs);
  std::printf("  recorded into %-40s %8.1f ms (%.1f-%.1f)\n", recording_on.store().value->location().c_str(),
              a, *std::min_element(with.begin(), with.end()), *std::max_element(with.begin(), with.end()));
  std::printf("  peer: --no-record %34s %8.1f ms (%.1f-%.1f)\n", "", b,
              *std::min_element(without.begin(), without.end()),
              *std::max_element(without.begin(), without.end()));
  std::printf("  recording adds %.2f %%\n", (a - b) * 100 / b);
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}

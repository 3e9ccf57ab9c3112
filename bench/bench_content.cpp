// Line-list and conversion throughput: dedupe and shuffle of 1,000,000 lines, full pinyin and
// simplified/traditional conversion of a 10 MB text, each through the tool's own code path.
//   bench_content [benchmark flags]                 Google Benchmark run
//   bench_content --write-lines PATH [N]            writes the keyword list (GBK, CR LF)
//   bench_content --write-text PATH [MB]            writes the Chinese text (GBK, CR LF)
//   bench_content --dedupe|--shuffle|--traditional|--simplified|--pinyin FILE
//                                                   whole process: reads FILE, writes stdout
// (the whole-process modes are the counterparts of awk, shuf and opencc for the peer script).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "content/conversions.h"
#include "content/line_tools.h"
#include "content_bench_data.h"
#include "core/text/charset.h"
#include "core/text/files.h"

namespace {

using namespace tessaly;
using namespace tessaly::bench;

// Built on the first call and kept for the life of the process, so the benchmarks and
// --write-lines share one 1,000,000-line list and no benchmark times its generation.
const std::string& lines_1m() {
  static const std::string text = make_lines(1000000);
  return text;
}

// 10u << 20 asks make_text for 10 × 1,048,576 = 10,485,760 bytes; it is built once, like lines_1m.
const std::string& text_10m() {
  static const std::string text = make_text(10u << 20);
  return text;
}

// True only when fwrite accepted every byte; a short write becomes exit status 1 in tool_mode.
bool write_stdout(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Exit status is 0 on success, 1 when writing a file or stdout fails, and 2 for an unknown mode or
// a missing FILE argument.
int tool_mode(int argc, char** argv) {
  Job job;
  const std::string mode = argv[1];
  if (mode == "--write-lines" && argc >= 3)
    return write_file(argv[2], argc >= 4 ? make_lines(std::atoi(argv[3])) : lines_1m()) ? 0 : 1;
  // The size is cast to size_t before the shift, so megabytes become bytes without int overflow: 3
  // gives 3,145,728.
  if (mode == "--write-text" && argc >= 3)
    return write_file(argv[2],
                      argc >= 4 ? make_text(static_cast<size_t>(std::atoi(argv[3])) << 20) : text_10m())
               ? 0
               : 1;
  // Every mode past this point reads FILE, so it must be present.
  if (argc < 3) return 2;
  const std::string input = read_file(argv[2]);
  if (mode == "--dedupe") return write_stdout(dedupe_lines(job, input).text) ? 0 : 1;
  if (mode == "--shuffle") {
    // The clock seeds each whole-process run differently, as shuf does; the benchmark below uses
    // counted seeds instead.
    auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return write_stdout(shuffle_lines(job, input, seed)) ? 0 : 1;
  }
  if (mode == "--pinyin") return write_stdout(pinyin_lines(job, input, PinyinForm::Full)) ? 0 : 1;
  // Any mode other than --simplified yields ToTraditional here, but the value is used only inside
  // the branch that checks for the two conversion modes.
  const Conversion conversion = mode == "--simplified" ? Conversion::ToSimplified : Conversion::ToTraditional;
  if (mode == "--traditional" || mode == "--simplified") {
    bool ok = true;
    // Output arrives in blocks; after the first failed write, ok stays false and the && skips
    // every later write.
    convert_lines(job, input, conversion, [&](std::string_view block) { ok = ok && write_stdout(block); });
    return ok ? 0 : 1;
  }
  return 2;
}

void BM_Dedupe1M(benchmark::State& state) {
  Job job;
  const std::string& text = lines_1m();
  for (auto _ : state) benchmark::DoNotOptimize(dedupe_lines(job, text));
  // Bytes are iterations × input size, so the reported rate is input throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Dedupe1M)->Unit(benchmark::kMillisecond);

void BM_Shuffle1M(benchmark::State& state) {
  Job job;
  const std::string& text = lines_1m();
  // The seed rises by one each iteration, so every pass shuffles differently while the whole run
  // stays repeatable.
  std::uint64_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(shuffle_lines(job, text, seed++));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Shuffle1M)->Unit(benchmark::kMillisecond);

void BM_PinyinFull10MB(benchmark::State& state) {
  Job job;
  const std::string& text = text_10m();
  for (auto _ : state) benchmark::DoNotOptimize(pinyin_lines(job, text, PinyinForm::Full));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PinyinFull10MB)->Unit(benchmark::kMillisecond);

void BM_PinyinFirstLetters10MB(benchmark::State& state) {
  Job job;
  const std::string& text = text_10m();
  for (auto _ : state) benchmark::DoNotOptimize(pinyin_lines(job, text, PinyinForm::FirstLetters));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PinyinFirstLetters10MB)->Unit(benchmark::kMillisecond);

void BM_Convert10MB(benchmark::State& state, Conversion conversion) {
  Job job;
  const std::string& text = text_10m();
  convert_line("x", conversion);  // tables loaded before timing
  for (auto _ : state) {
    size_t n = 0;
    // Summing the block sizes gives DoNotOptimize a value that depends on the output, without
    // keeping the output.
    convert_lines(job, text, conversion, [&](std::string_view block) { n += block.size(); });
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_Convert10MB, Traditional, Conversion::ToTraditional)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert10MB, Simplified, Conversion::ToSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert10MB, FullWidth, Conversion::ToFullWidth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A first argument starting with "--" selects a tool mode, except Google Benchmark's own flags:
  // comparing 11 characters matches the "--benchmark" prefix.
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0 && std::strncmp(argv[1], "--benchmark", 11) != 0)
    return tool_mode(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#pragma once
// What the command line reads and writes. Input: files or standard input, GBK or UTF-8 (told
// apart by whether the bytes are valid UTF-8), LF or CR LF, as the program's GBK lines. Output:
// the tool's own text lines (UTF-8 with LF for terminals and pipes, or GBK with CR LF, the
// program's file format, with --encoding gbk), or CSV / JSON lines in UTF-8 with a header.
// Problems (items that failed and why) and progress go to standard error.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/http/http.h"
#include "core/jobs/progress.h"
#include "core/text/records.h"
#include "core/text/text.h"

namespace tessaly::cli {

class Args;

// The bytes of input text as GBK with CR LF line breaks: a UTF-8 byte-order mark is dropped,
// valid UTF-8 is converted (pure ASCII is left alone), anything else is taken as GBK; lone LFs
// become CR LF. UTF-16 input is a usage error.
Text decode_input(std::string_view bytes);

// The command's input: its files one after another ("-" is standard input), or standard input
// when it names none and standard input is not a terminal. A usage error when there is none or a
// file cannot be read, or when the input is over 256 MiB or has a line over 1 MiB (the message
// names the limit).
Text read_input(const Args& args);
// Its lines (a last line break adds no empty line; empty lines inside stay), only those of the
// command's shard when --shard is given.
TextList read_input_lines(const Args& args);

// --shard K/N of the network commands, for spreading one list over several machines: every N-th
// item starting at the K-th, K counted from 1 (1/3, 2/3 and 3/3 together take every item once).
struct Shard {
  int k = 1, n = 1;
};
// The shard the option names (1/1 without it); a usage error for a bad one.
Shard parse_shard(const Args& args);
// The items of the command's shard, in their order.
TextList take_shard(const Args& args, TextList items);
// A file named by an option (--provinces FILE...), decoded and limited like the input.
Text read_text_file(const Utf8& path);

enum class Format { Text, Csv, Jsonl };

// The command's standard output. Writes are collected and handed on in blocks; flush() hands on
// what is there (network tools flush after every item, so a stopped run keeps whole lines).
// Safe to call from several threads.
class Output {
 public:
  // `byte_order_mark`: CSV output starts with the UTF-8 byte-order mark (for a spreadsheet).
  Output(Format format, bool gbk, std::FILE* file = stdout, bool byte_order_mark = false);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Format format() const { return format_; }
  // The names of the CSV / JSON fields; the CSV header is written with them.
  void set_columns(std::vector<Utf8> names);
  // One result: `text` (GBK, no line break) in the text format, `values` (GBK, in column order)
  // in the others.
  void row(std::string_view text, const std::vector<Text>& values);
  // Lines of text (GBK, each ending in CR LF): as they are in the text format, one record with
  // the field "line" each in the others.
  void lines(std::string_view gbk_lines);
  // A line of UTF-8 text, in the text format only (messages that are a command's result).
  void message(std::string_view utf8_line);
  void flush();
  // Called once when a write fails (the reader has gone away, the disk is full); later writes
  // are dropped. The command line stops its job there.
  void on_write_error(std::function<void(const Utf8& why)> handler) { on_error_ = std::move(handler); }
  bool failed() const { return failed_; }

 private:
  void put(std::string_view bytes);
  void write_out(std::string_view bytes);
  void put_record(const std::vector<Utf8>& utf8_values);

  Format format_;
  bool gbk_;
  bool mark_pending_;  // the byte-order mark is still to go before the first byte
  std::FILE* file_;
  std::vector<Utf8> columns_;
  Bytes buffer_;
  std::function<void(const Utf8&)> on_error_;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
};

// The status field of an item with that outcome: "ok", "empty", "failed" or "rate limited".
const char* status_word(ItemOutcome outcome);

// The items that failed: each with its 1-based position, its text, and why. Safe across threads.
class Problems {
 public:
  // `outcome` is Failed or RateLimited.
  void add(int position, const Text& item, ItemOutcome outcome, const Text& why);
  // The same for a request that brought no answer (Failed or RateLimited).
  void add(int position, const Text& item, RequestOutcome outcome, const Text& why);
  bool any() const;
  // Tells standard error which items failed, in order; false when none did.
  bool report(long long items) const;

 private:
  struct Entry {
    int position;
    Text item;
    ItemOutcome outcome;
    Text why;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The progress line of a run: "done/total unit".
Utf8 progress_line_text(const Progress& progress, std::string_view unit);

// The run's progress line on standard error, redrawn at most ten times a second, only when
// standard error is a terminal. Safe across threads.
class ProgressLine {
 public:
  ProgressLine(Utf8 unit, long long total);
  ~ProgressLine();
  // One more item done (n more).
  void step(long long n = 1);
  // Clears the line (before other writes to standard error, and at the end).
  void clear();

 private:
  void draw(bool force);
  Utf8 unit_;
  const long long total_;
  std::atomic<long long> done_{0};
  bool shown_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  bool drawn_ = false;
};

// A note for the user on standard error (UTF-8), shown only when standard error is a terminal
// (summaries a person reads; a scheduled run keeps its mail for the failures).
void note(std::string_view utf8_line);

}  // namespace tessaly::cli

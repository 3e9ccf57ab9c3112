/*
 * Reads a command's input from files or standard input under size limits, decodes each piece to
 * GBK text with CR LF breaks, joins the pieces and splits them into the lines of the command's
 * shard. Output collects rows under a mutex into a buffer and writes it to the file once it holds
 * at least 64 KiB or on flush, as text lines, CSV with a header, or JSON lines keyed by the column
 * names. Problems keeps one entry per failed item and lists the entries by position on standard
 * error. ProgressLine redraws a throttled "done/total" line there, and note prints summaries only
 * to a terminal.
 */
#include "cli/io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/args.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "core/text/line_text.h"

namespace tessaly::cli {
namespace {

// put hands the buffer to the file once it holds this much. A block can be larger, since a whole
// piece is appended before the check.
constexpr size_t kBlock = 64 * 1024;

// Limits of local input (all files of a command together, and one line), far above the lists
// and texts the tools are for.
constexpr size_t kMaxInputBytes = size_t{256} << 20;
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Gives whole mebibytes, rounded down: 256 << 20 bytes reads "256 MiB".
Utf8 limit_text(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Pure ASCII is the same in UTF-8 and GBK, so decode_input leaves it unconverted.
bool is_ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Reads a whole stream, refusing one over `room` bytes or with a line over kMaxLineBytes: a
// source without end (/dev/zero) or a file of one huge line ends in a clear message instead of
// exhausting the memory. `name` says which input it is, for the message.
Bytes read_stream(std::FILE* f, const Utf8& name, size_t room) {
  Bytes out;
  char buf[1 << 16];
  size_t n;
  size_t line_bytes = 0;
  long long line = 1;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    // room never falls below out.size(), since each block is checked before it is appended, so the
    // subtraction cannot wrap. room can be smaller than the whole limit when earlier inputs used
    // part of it, while the message still names the full 256 MiB.
    if (n > room - out.size())
      throw UsageError("the input (with " + name + ") is larger than " + limit_text(kMaxInputBytes) +
                       ", the limit for the input");
    for (size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      // CR and LF both end a line's length count, but only LF advances the line number, so a CR LF
      // pair counts as one line. line_bytes carries across reads, so a line split between two 64
      // KiB blocks is measured whole.
      if (c == '\n' || c == '\r') {
        line += c == '\n';
        line_bytes = 0;
      } else if (++line_bytes > kMaxLineBytes) {
        throw UsageError("line " + std::to_string(line) + " of " + name + " is longer than " +
                         limit_text(kMaxLineBytes) + ", the limit for one line");
      }
    }
    out.append(buf, n);
  }
  return out;
}

// An item or a reason as standard error shows it: control characters as spaces (a zero byte
// would end the line there, an escape sequence would drive the terminal) and at most the first
// kShownBytes of it, cut between two characters.
constexpr size_t kShownBytes = 300;
Utf8 shown(const Text& text) {
  size_t end = 0;
  while (end < text.size() && end < kShownBytes) end += static_cast<size_t>(char_size(text, end));
  Utf8 out = utf8(clean_remote_text(std::string_view(text).substr(0, end)));
  // A cut text shows its full size, such as "... (1200 bytes)".
  if (end < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// A file read and decoded, refused over `room` bytes.
Text read_file_within(const Utf8& path, size_t room) {
  // A directory opens like a file on this system and reads as nothing: it is refused, as is a
  // file whose reading fails part way, rather than taken as an empty input.
  struct stat st;
  // When stat fails, the path is still handed to fopen, whose error then names the cause.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw UsageError("cannot read " + path + ": is a directory");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  Bytes bytes;
  try {
    bytes = read_stream(f, path, room);
  } catch (...) {
    // A limit error from read_stream closes the file before it propagates.
    std::fclose(f);
    throw;
  }
  const bool failed = std::ferror(f) != 0;
  // errno is taken before fclose, which could change it.
  const int error = errno;
  std::fclose(f);
  if (failed) throw UsageError("cannot read " + path + ": " + std::strerror(error));
  return decode_input(bytes);
}

// Puts a CR LF between pieces unless the text so far already ends in one, so that the last line of
// a file without a final break does not run into the first line of the next. Nothing is added
// before the first piece.
void append_piece(Text& all, Text piece) {
  if (!all.empty() && !(all.size() >= 2 && all.compare(all.size() - 2, 2, "\r\n") == 0)) all += "\r\n";
  all += std::move(piece);
}

}  // namespace

Text decode_input(std::string_view bytes) {
  // Either UTF-16 byte-order mark, little or big endian, is refused rather than read as GBK.
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    throw UsageError("the input is UTF-16: save it as UTF-8 or GBK");
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Valid UTF-8 with non-ASCII bytes is converted to GBK; any other bytes are taken as GBK
  // already.
  if (!is_ascii(bytes) && is_utf8(bytes)) return crlf_line_breaks(gbk(bytes));
  return crlf_line_breaks(std::string(bytes));
}

Text read_text_file(const Utf8& path) { return read_file_within(path, kMaxInputBytes); }

Text read_input(const Args& args) {
  std::vector<std::string> names = args.inputs();
  if (names.empty()) {
    // A terminal on standard input is refused, so the command does not sit waiting for typed
    // lines.
    if (::isatty(STDIN_FILENO))
      throw UsageError("no input: name a file, or pipe the lines into standard input");
    names.push_back("-");
  }
  Text all;
  size_t read = 0;  // bytes read so far, against the limit of the whole input
  for (const std::string& name : names) {
    // The min keeps room from wrapping. For files, read counts the decoded text, which can be
    // larger than the raw bytes once LF becomes CR LF, so read may pass the limit, and room is
    // then 0.
    const size_t room = kMaxInputBytes - std::min(read, kMaxInputBytes);
    Bytes bytes;
    if (name == "-") {
      bytes = read_stream(stdin, "standard input", room);
      read += bytes.size();
      append_piece(all, decode_input(bytes));
    } else {
      Text piece = read_file_within(name, room);
      read += piece.size();
      append_piece(all, std::move(piece));
    }
  }
  return all;
}

TextList read_input_lines(const Args& args) { return take_shard(args, split_lines(read_input(args))); }

Shard parse_shard(const Args& args) {
  // Without --shard the default Shard is 1/1, which take_shard returns unchanged.
  if (!args.has("shard")) return {};
  const std::string text = args.value("shard");
  Shard shard;
  const size_t slash = text.find('/');
  // Accepts up to six plain digits: no sign, no space and no empty part, so stoi cannot overflow.
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out = std::stoi(std::string(digits));
    return true;
  };
  // For "2/3", k is 2 and n is 3; "3", "0/3" and "4/3" are all refused.
  if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), shard.k) ||
      !number(std::string_view(text).substr(slash + 1), shard.n) || shard.n < 1 || shard.k < 1 ||
      shard.k > shard.n)
    throw UsageError("--shard takes K/N, shard K of N counted from 1 (1/3, 2/3, 3/3), not \"" + text + "\"");
  return shard;
}

TextList take_shard(const Args& args, TextList items) {
  const Shard shard = parse_shard(args);
  if (shard.n == 1) return items;
  TextList mine;
  // Starts at index k-1 and steps by n. Shard 2/3 of seven items takes indexes 1 and 4, which are
  // the second and fifth lines.
  for (size_t i = static_cast<size_t>(shard.k - 1); i < items.size(); i += static_cast<size_t>(shard.n))
    mine.push_back(std::move(items[i]));
  return mine;
}

// The byte-order mark is kept pending only for CSV, so other formats never write it.
Output::Output(Format format, bool gbk, std::FILE* file, bool byte_order_mark)
    : format_(format), gbk_(gbk), mark_pending_(byte_order_mark && format == Format::Csv), file_(file) {}

Output::~Output() { flush(); }

void Output::set_columns(std::vector<Utf8> names) {
  std::lock_guard lock(mutex_);
  columns_ = std::move(names);
  // Only CSV writes a header. JSON lines use the names as keys in each record, and the text format
  // ignores them.
  if (format_ != Format::Csv) return;
  std::string header;
  for (size_t i = 0; i < columns_.size(); ++i) header += (i ? "," : "") + csv_field(columns_[i]);
  put(header + "\n");
}

void Output::put(std::string_view bytes) {
  // put runs with the mutex already held by its public callers. The mark goes into the buffer just
  // before the first bytes, which in CSV are the header's.
  if (mark_pending_) {
    buffer_.append(kUtf8ByteOrderMark);
    mark_pending_ = false;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) {
    write_out(buffer_);
    buffer_.clear();
  }
}

void Output::write_out(std::string_view bytes) {
  // After the first failed write every later write is dropped, so the handler runs once. Each
  // block is flushed so that a reader sees it at once.
  if (failed_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0) return;
  failed_ = true;
  if (on_error_) on_error_(std::strerror(errno));
}

void Output::put_record(const std::vector<Utf8>& values) {
  std::string line;
  if (format_ == Format::Csv) {
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + csv_field(values[i]);
  } else {
    line = "{";
    // Values are paired with column names up to the shorter list, so surplus values are dropped
    // from a JSON record, while CSV writes every value.
    for (size_t i = 0; i < values.size() && i < columns_.size(); ++i)
      line += (i ? "," : "") + json_string(columns_[i]) + ":" + json_string(values[i]);
    line += "}";
  }
  put(line + "\n");
}

void Output::row(std::string_view text, const std::vector<Text>& values) {
  std::lock_guard lock(mutex_);
  if (format_ == Format::Text) {
    // GBK text keeps its bytes and gets CR LF; otherwise the text is converted to UTF-8 and ends
    // in LF.
    put(gbk_ ? std::string(text) + "\r\n" : utf8(text) + "\n");
    return;
  }
  std::vector<std::string> converted;
  converted.reserve(values.size());
  for (const Text& v : values) converted.push_back(utf8(v));
  put_record(converted);
}

void Output::lines(std::string_view gbk_lines) {
  std::lock_guard lock(mutex_);
  if (format_ == Format::Text) {
    if (gbk_) return put(gbk_lines);
    // For UTF-8 output, each CR LF becomes LF before the conversion.
    return put(utf8(replace_text(gbk_lines, "\r\n", "\n", 1, kAll, false)));
  }
  std::string converted = utf8(gbk_lines);
  // Each line becomes a one-value record, so in JSON its key is the first name given to
  // set_columns.
  for_each_line(converted, [&](std::string_view line) { put_record({std::string(line)}); });
}

void Output::message(std::string_view utf8_line) {
  std::lock_guard lock(mutex_);
  // Messages would break CSV and JSON records, so those formats drop them.
  if (format_ != Format::Text) return;
  put(gbk_ ? gbk(utf8_line) + "\r\n" : std::string(utf8_line) + "\n");
}

void Output::flush() {
  std::lock_guard lock(mutex_);
  if (!buffer_.empty()) write_out(buffer_);
  buffer_.clear();
}

const char* status_word(ItemOutcome outcome) {
  switch (outcome) {
    case ItemOutcome::Result:
      return "ok";
    case ItemOutcome::Empty:
      return "empty";
    case ItemOutcome::Failed:
      return "failed";
    case ItemOutcome::RateLimited:
      return "rate limited";
  }
  // Reached only with a value outside the four cases.
  return "ok";
}

void Problems::add(int position, const Text& item, ItemOutcome outcome, const Text& why) {
  std::lock_guard lock(mutex_);
  // Positions identify items. A second report for a position replaces the entry only when it is
  // RateLimited and the entry is not. For example, Failed then RateLimited keeps RateLimited with
  // the newer reason, while RateLimited then Failed keeps the first.
  for (Entry& e : entries_) {
    if (e.position != position) continue;
    // One entry per item; a refusal outweighs a failure.
    if (outcome == ItemOutcome::RateLimited && e.outcome != outcome) {
      e.outcome = outcome;
      e.why = why;
    }
    return;
  }
  entries_.push_back({position, item, outcome, why});
}

void Problems::add(int position, const Text& item, RequestOutcome outcome, const Text& why) {
  add(position, item, item_outcome(outcome, false), why);
}

bool Problems::any() const {
  std::lock_guard lock(mutex_);
  return !entries_.empty();
}

bool Problems::report(long long items) const {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return false;
  // Sorting a copy by position gives the same listing whatever order the threads added entries in.
  std::vector<Entry> sorted = entries_;
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry& a, const Entry& b) { return a.position < b.position; });
  std::string text = "tessaly-cli: " + std::to_string(sorted.size()) + " of " + std::to_string(items) +
                     (items == 1 ? " item" : " items") + " failed:\n";
  for (const Entry& e : sorted)
    text += "  " + std::to_string(e.position) + " " + shown(e.item) + ": " + status_word(e.outcome) + " (" +
            shown(e.why) + ")\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return true;
}

Utf8 progress_line_text(const Progress& progress, std::string_view unit) {
  return std::to_string(progress.done) + "/" + std::to_string(progress.total) + " " + std::string(unit);
}

// Whether to draw is decided once, from whether standard error is a terminal at construction.
ProgressLine::ProgressLine(Utf8 unit, long long total)
    : unit_(std::move(unit)), total_(total), shown_(::isatty(STDERR_FILENO) != 0) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::step(long long n) {
  // done_ is atomic, so steps are counted without the mutex; draw takes the mutex only for the
  // screen.
  done_ += n;
  if (shown_) draw(false);
}

void ProgressLine::draw(bool force) {
  std::lock_guard lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  // The first draw always happens. Later ones are skipped within 100 ms of the previous draw, and
  // the steps they skipped show at the next draw.
  if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  const std::string line = "\r" + progress_line_text({done_.load(), total_}, unit_);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ProgressLine::clear() {
  std::lock_guard lock(mutex_);
  if (!drawn_) return;
  // A carriage return plus the erase-to-end-of-line sequence wipes the drawn line, so the next
  // output starts on a clean line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

void note(std::string_view utf8_line) {
  if (!::isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(utf8_line.size()), utf8_line.data());
}

}  // namespace tessaly::cli

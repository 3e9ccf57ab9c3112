/*
 * Implements the line-list tools over GBK text. Most tools split the text into views of its lines,
 * call job.checkpoint before each line and build a new string with CR LF after every line they
 * keep. The deduping, pinyin, trimming and shuffling walks count progress through LineProgress.
 * Deduping finds repeats with LineSet, which stores views borrowed from the source text, so that
 * text must outlive the set. The suffix and join tools write through the caller's LineOutput
 * instead of returning a string.
 */
#include "content/line_tools.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "core/patterns/pinyin.h"
#include "core/text/charset.h"
#include "core/text/text.h"

namespace tessaly {

Text dedupe_before_text(int lines) { return gbk("一共有") + to_text(lines) + gbk("条数据\r\n"); }

Text dedupe_after_text(int lines) { return gbk("去除重复后来还有") + to_text(lines) + gbk("条数据\r\n"); }

// Two 32-bit draws from the random device fill the high and low halves, and the steady clock count
// is mixed in by XOR.
std::uint64_t fresh_seed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
namespace {

constexpr int kProgressStep = 8192;

// Reports the lines done at the start, every kProgressStep lines and at the end.
class LineProgress {
 public:
  // The first report, {0, total}, goes out as soon as the object is built, before any line is
  // walked.
  LineProgress(const ProgressReport& report, int total) : report_(report), now_{0, total} {
    if (report_) report_(now_);
  }
  void step() {
    ++now_.done;
    if (report_ && now_.done % kProgressStep == 0) report_(now_);
  }
  // The last report is skipped when step already sent it. For example, 20000 lines report 0, 8192,
  // 16384 and 20000, while 16384 lines report 16384 only once. An empty list sends only the
  // opening report.
  void finish() {
    if (report_ && now_.done % kProgressStep != 0) report_(now_);
  }

 private:
  // This is a reference, so the report passed in must outlive this object.
  const ProgressReport& report_;
  Progress now_;
};

// An open-addressing set of lines (views into the source text): one probe array, no node per
// line, so a million lines cost a few tens of milliseconds.
class LineSet {
 public:
  // The slot count is the smallest power of two, at least 16, that reaches twice the expected
  // lines; 10 lines give 32. With no more inserts than expected, the table stays at most half
  // full, so a probe always finds a free slot.
  explicit LineSet(size_t expected) {
    size_t size = 16;
    while (size < expected * 2) size <<= 1;
    slots_.assign(size, Empty);
    mask_ = size - 1;
  }
  // True when the line was not in the set (and is now).
  bool insert(std::string_view line) {
    // Masking works as a modulo because the size is a power of two. A collision steps to the next
    // slot and wraps around at the end.
    size_t h = std::hash<std::string_view>{}(line)&mask_;
    while (slots_[h] != Empty) {
      if (lines_[slots_[h]] == line) return false;
      h = (h + 1) & mask_;
    }
    // A slot holds a 32-bit index into lines_ rather than the view itself. The all-ones value
    // Empty marks a free slot.
    slots_[h] = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(line);
    return true;
  }

 private:
  static constexpr std::uint32_t Empty = 0xFFFFFFFF;
  std::vector<std::uint32_t> slots_;
  std::vector<std::string_view> lines_;
  size_t mask_;
};

bool is_gb2312_chinese(unsigned char lead, unsigned char trail) {
  return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

bool is_space_at(std::string_view s, size_t i) {
  return s[i] == ' ' || (static_cast<unsigned char>(s[i]) == 0xA1 && i + 1 < s.size() &&
                         static_cast<unsigned char>(s[i + 1]) == 0xA1);
}

// Empty, or ASCII and full-width spaces only.
bool is_blank(std::string_view line) {
  // A non-space ends the walk at once, so the step size matters only for spaces: one byte for
  // ASCII and two for the full-width A1 A1 pair.
  for (size_t i = 0; i < line.size(); i += line[i] == ' ' ? 1 : 2)
    if (!is_space_at(line, i)) return false;
  return true;
}

}  // namespace

int data_lines(std::string_view text) {
  int n = 0;
  for_each_line(text, [&n](std::string_view line) { n += is_blank(line) ? 0 : 1; });
  return n;
}

DedupeResult dedupe_lines(Job& job, std::string_view text, const ProgressReport& progress) {
  const std::vector<std::string_view> lines = line_views(text);
  DedupeResult result;
  LineProgress report(progress, static_cast<int>(lines.size()));
  LineSet seen(lines.size());
  result.text.reserve(text.size() + 2);
  for (std::string_view line : lines) {
    job.checkpoint();
    const bool data = !is_blank(line);
    result.before += data ? 1 : 0;
    // A repeated blank line is dropped like any other repeat. For the lines "a", "a", "" the
    // result is before 2, after 1, kept 2.
    if (seen.insert(line)) {
      result.text.append(line);
      result.text.append("\r\n");
      result.after += data ? 1 : 0;
      ++result.kept;
    }
    report.step();
  }
  report.finish();
  return result;
}

Text pinyin_first_letters(std::string_view line) {
  std::string out;
  // The bound i + 1 < size stops before a lone final byte, so that byte adds nothing.
  for (size_t i = 0; i + 1 < line.size(); i += 2) {
    if (!is_gb2312_chinese(static_cast<unsigned char>(line[i]), static_cast<unsigned char>(line[i + 1])))
      continue;
    std::string syllable = pinyin_of(line.substr(i, 2));
    if (!syllable.empty()) out += syllable[0];
  }
  return out;
}

Text pinyin_full(std::string_view line) {
  std::string out;
  out.reserve(line.size() * 3);
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x80 || i + 1 >= line.size()) {
      if (c < 0x80) out += line[i];  // a lone lead byte at the end is no character: it adds nothing
      ++i;
      continue;
    }
    out += pinyin_of(line.substr(i, 2));
    i += 2;
  }
  return out;
}

Text pinyin_lines(Job& job, std::string_view text, PinyinForm form, const ProgressReport& progress) {
  const std::vector<std::string_view> lines = line_views(text);
  LineProgress report(progress, static_cast<int>(lines.size()));
  std::string out;
  out.reserve(text.size() * 2);
  for (std::string_view line : lines) {
    job.checkpoint();
    out += form == PinyinForm::Full ? pinyin_full(line) : pinyin_first_letters(line);
    out += "\r\n";
    report.step();
  }
  report.finish();
  return out;
}

Text trim_line(std::string_view line) {
  size_t begin = 0;
  while (begin < line.size() && is_space_at(line, begin)) begin += line[begin] == ' ' ? 1 : 2;
  // Walk forward so that a trailing A1 A1 only counts as a space on a character boundary.
  size_t end = begin;
  // The end index moves only past a non-space character, so it marks the end of the last one. For
  // "  a b  ", begin is 2 and end is 5.
  for (size_t i = begin; i < line.size();) {
    if (is_space_at(line, i)) {
      i += line[i] == ' ' ? 1 : 2;
    } else {
      i += char_size(line, i);
      end = i;
    }
  }
  std::string out;
  out.reserve(end - begin);
  // Only one-byte ASCII spaces are dropped here, so "  a b  " becomes "ab", while a full-width
  // space between characters stays.
  for (size_t i = begin; i < end;) {
    const int n = char_size(line, i);
    if (!(n == 1 && line[i] == ' ')) out.append(line.substr(i, n));
    i += n;
  }
  return out;
}

Text trim_lines(Job& job, std::string_view text, const ProgressReport& progress) {
  const std::vector<std::string_view> lines = line_views(text);
  LineProgress report(progress, static_cast<int>(lines.size()));
  std::string out;
  out.reserve(text.size() + 2);
  for (std::string_view line : lines) {
    job.checkpoint();
    std::string trimmed = trim_line(line);
    // A line that was all spaces trims to empty and gets no CR LF, so it leaves no row.
    if (!trimmed.empty()) {
      out += trimmed;
      out += "\r\n";
    }
    report.step();
  }
  report.finish();
  return out;
}

Text shuffle_lines(Job& job, std::string_view text, std::uint64_t seed, const ProgressReport& progress) {
  std::vector<std::string_view> lines = line_views(text);
  std::mt19937_64 generator(seed);
  // Fisher-Yates: every order equally likely.
  for (size_t i = lines.size(); i > 1; --i) {
    std::uniform_int_distribution<size_t> pick(0, i - 1);
    std::swap(lines[i - 1], lines[pick(generator)]);
  }
  // Progress counting starts after the shuffle, which itself makes no reports and no job checks.
  LineProgress report(progress, static_cast<int>(lines.size()));
  std::string out;
  out.reserve(text.size() + 2);
  for (std::string_view line : lines) {
    job.checkpoint();
    out.append(line);
    out.append("\r\n");
    report.step();
  }
  report.finish();
  return out;
}

void append_suffix(std::string_view text, std::string_view suffix, LineOutput& out) {
  for_each_line(text, [&](std::string_view line) { out.line(line, suffix); });
  out.flush();
}

Text take_left(Job& job, std::string_view text, std::string_view separator) {
  std::string out;
  out.reserve(text.size() + 2);
  for_each_line(text, [&](std::string_view line) {
    job.checkpoint();
    const int pos = separator.empty() ? kNotFound : find_text(line, separator);
    // Positions count from one. For "ab_c" with "_", pos is 3 and the first 2 bytes, "ab", are
    // kept. A line without the separator still gets its CR LF, so the output keeps one row per
    // input line.
    if (pos != kNotFound) out.append(line.substr(0, pos - 1));
    out.append("\r\n");
  });
  return out;
}

Text take_right(Job& job, std::string_view text, std::string_view separator) {
  std::string out;
  out.reserve(text.size() + 2);
  for_each_line(text, [&](std::string_view line) {
    job.checkpoint();
    const int pos = separator.empty() ? kNotFound : find_text_reverse(line, separator);
    // For "a_b_c" with "_", the last separator is at pos 4, and the text from byte 4 on, "c", is
    // kept.
    if (pos != kNotFound) out.append(line.substr(pos - 1 + separator.size()));
    out.append("\r\n");
  });
  return out;
}

JoinResult join_pairs(std::string_view first, std::string_view second, std::string_view separator,
                      LineOutput& out) {
  const std::vector<std::string_view> a = line_views(first);
  const std::vector<std::string_view> b = line_views(second);
  JoinResult result;
  result.first = static_cast<int>(a.size());
  result.second = static_cast<int>(b.size());
  // Lines beyond the shorter list are counted in first or second but never written.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) out.line(a[i], separator, b[i]);
  out.flush();
  result.written = static_cast<int>(n);
  return result;
}

}  // namespace tessaly

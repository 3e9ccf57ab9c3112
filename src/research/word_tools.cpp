/*
 * Text helpers for the word tools. A bracket pattern is built once from the punctuation list and
 * used to strip punctuation and ideographic spaces; text is split into single characters after
 * half-width conversion; and text is sent to a translation endpoint, whose "dst" values come back
 * as CR LF lines.
 */
#include "research/word_tools.h"

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/text/charset.h"

namespace tessaly {
namespace {

// The 48 texts step 1 removes, in their order (the apostrophe and "~" twice, CR LF last).
const char* const kPunctuation[] = {"*",  "。", "，", "；", "：", "？", "！", "……", "—", "～", "〔", "〕",
                                    "《", "》", "‘",  "’",  "“",  "”",  ".",  ",",  ";", ":",  "?",  "!",
                                    "…",  "-",  "~",  "(",  ")",  "<",  ">",  "'",  "'", "\"", "、", "{",
                                    "}",  "_",  "=",  "`",  "~",  "@",  "#",  "$",  "%", "^",  "&",  "\r\n"};
// Keeps the table at the count its comment gives.
static_assert(std::size(kPunctuation) == 48);

}  // namespace

const Text& punctuation_pattern() {
  // Built on first use and kept for later calls.
  static const Text pattern = [] {
    Text text;
    for (const char* item : kPunctuation) text += gbk(item) + "|";
    for (const char* c : {"*", ".", "?", "(", ")"})
      text = replace_text(text, c, std::string("\\") + c, 1, kAll, true);
    // Drops the "|" left after the last item.
    text = replace_text(text, "|", "", bytes_length(text) - 1, 1, true);
    return "[" + text + "]";
  }();
  return pattern;
}

Text filter_punctuation(const Text& text) {
  PatternMatcher matcher;
  matcher.search(punctuation_pattern(), text);
  // When nothing matched, the text is returned unchanged.
  Text out = matcher.match_count() ? matcher.replace_all("") : text;
  // The full-width space is removed separately because it is not in the table.
  return replace_text(out, gbk("　"), "", 1, kAll, true);
}

void split_characters(const Text& text, LineOutput& out) {
  Text half = to_half_width(text);
  const size_t n = half.size();
  for (size_t i = 0; i < n;) {
    // A byte of 128 or more with a byte after it starts a two-byte GBK character; "a中" yields "a"
    // and then the two bytes of 中, while a high byte at the very end stands alone.
    size_t len = static_cast<unsigned char>(half[i]) >= 128 && i + 1 < n ? 2 : 1;
    out.line(std::string_view(half).substr(i, len));
    i += len;
  }
}

Text translation_request_body(const Text& text) {
  return "from=zh&to=en&query=" + url_encode(text, {.keep_safe = true, .utf8 = true}) + "&transtype=trans";
}

Text translation_lines(const Text& answer, int* count) {
  PatternMatcher matcher;
  // The lazy group stops each value at the next quote; the match count is the number of translated
  // lines.
  matcher.search("\"dst\":\"(.*?)\"", answer);
  Text out;
  for (int i = 1; i <= matcher.match_count(); ++i) out += matcher.group_text(i, 1) + "\r\n";
  if (count) *count = matcher.match_count();
  return out;
}

TranslationResult translate_text(Job& job, const Text& text) {
  HttpOptions options;
  options.job = &job;
  options.method = HttpMethod::Post;
  options.post_text = translation_request_body(text);
  HttpResponse response = http_request(endpoint_base("BAIDU_TRANSLATE") + "/v2transapi", options);
  TranslationResult result;
  RequestOutcome request = request_outcome(response);
  if (request != RequestOutcome::Answered) {
    // A request that got no answer keeps its outcome from request_outcome and puts the problem
    // text in the reason.
    result.outcome = item_outcome(request, false);
    result.reason = gbk("翻译请求失败：") + request_problem_text(response);
    return result;
  }
  int count = 0;
  result.lines = translation_lines(response.body, &count);
  // Non-empty text with no "dst" in the answer fails; empty text succeeds with the Empty outcome.
  if (count == 0 && !text.empty()) {
    result.reason = gbk("翻译服务没有返回译文");
    return result;
  }
  result.ok = true;
  result.outcome = text.empty() ? ItemOutcome::Empty : ItemOutcome::Result;
  return result;
}

}  // namespace tessaly

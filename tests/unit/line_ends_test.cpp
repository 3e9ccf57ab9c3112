// Every list and settings file the program reads, saved with each of the three line-end forms
// (Windows CR LF, Linux LF, old Mac CR): each reads as the same lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/rewriter.h"
#include "core/http/network.h"
#include "core/http/pacing.h"
#include "core/services.h"
#include "core/store/store.h"
#include "core/text/files.h"
#include "core/text/line_text.h"
#include "links/external_links.h"
#include "support/fresh_services.h"

using namespace tessaly;

namespace {

// The file's lines joined with the line end (and one after the last line).
std::string file_text(std::initializer_list<const char*> utf8_lines, std::string_view line_end) {
  std::string out;
  for (const char* line : utf8_lines) out += gbk(line) + std::string(line_end);
  return out;
}

class LineEnds : public ::testing::TestWithParam<const char*> {
 protected:
  std::string_view line_end() const { return GetParam(); }
  std::string write(std::initializer_list<std::string_view> parts, std::initializer_list<const char*> lines) {
    std::string path = program_path(parts);
    write_file(path, file_text(lines, line_end()));
    return path;
  }
  test::FreshServices<> services_;
};

TEST_P(LineEnds, TheLinkToolReadsEveryTemplateAndDomain) {
  ASSERT_TRUE(ensure_link_files());
  write({"超级外链工具配置", "url.txt"}, {"http://a.cn/?u={$url}", "http://b.cn/{$url}", "http://c.cn/"});
  write({"超级外链工具配置", "域名.txt"}, {"x.com", "y.com"});
  EXPECT_EQ(load_templates(), (TextList{"http://a.cn/?u={$url}", "http://b.cn/{$url}", "http://c.cn/"}));
  EXPECT_EQ(load_domain_text(), "x.com\r\ny.com\r\n");
}

TEST_P(LineEnds, TheRewriterAppliesEveryRuleAndWord) {
  ASSERT_TRUE(ensure_rewriter_files());
  write({"伪原创生成配置", "替换表.txt"}, {"我们||咱们", "美丽||漂亮", "空白||空"});
  const std::vector<ReplacementRule> rules = build_rules(read_rewriter_text("替换表.txt"));
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].find, gbk("我们"));
  EXPECT_EQ(rules[0].replacement, gbk("咱们"));
  EXPECT_EQ(rules[1].find, gbk("美丽"));
  EXPECT_EQ(rules[2].replacement, "");

  write({"伪原创生成配置", "伪原创词表.txt"}, {"开心||高兴", "快||迅速"});
  const std::vector<WordListRow> words = parse_word_list(read_rewriter_text("伪原创词表.txt"));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].line, 2);
  EXPECT_EQ(words[1].word, gbk("快"));
  EXPECT_EQ(words[1].replacement, gbk("迅速"));

  // The text to rewrite keeps its lines, and what the tool writes back is CR LF as always.
  write({"伪原创生成配置", "原文本.txt"}, {"第一行", "第二行"});
  EXPECT_EQ(read_rewriter_text("原文本.txt"), gbk("第一行\r\n第二行\r\n"));
}

TEST_P(LineEnds, TheSettingsFilesReadEveryLine) {
  ::unsetenv("TESSALY_ENDPOINTS");
  ::unsetenv("TESSALY_REQUESTS");
  write({"endpoints.conf"},
        {"# overrides", "BAIDU_WEB_SEARCH = http://127.0.0.1:1", "BAIDU_PUSH_API=http://127.0.0.1:2"});
  network().reload_endpoint_overrides();
  ASSERT_TRUE(network().endpoint_override("BAIDU_WEB_SEARCH"));
  EXPECT_EQ(network().endpoint_override("BAIDU_WEB_SEARCH")->host, "127.0.0.1:1");
  ASSERT_TRUE(network().endpoint_override("BAIDU_PUSH_API"));
  EXPECT_EQ(network().endpoint_override("BAIDU_PUSH_API")->host, "127.0.0.1:2");

  write({"requests.conf"}, {"# pacing", "rate = 2", "retries = 3", "max_wait = 4"});
  const RequestPacing pacing = configured_pacing();
  EXPECT_EQ(pacing.per_second, 2);
  EXPECT_EQ(pacing.retries, 3);
  EXPECT_EQ(pacing.max_wait_ms, 4000);

  write({"database.conf"}, {"# the shared store", "sqlite:/srv/results.db"});
  EXPECT_EQ(store::store_address(""), "sqlite:/srv/results.db");
}

std::string line_end_name(const ::testing::TestParamInfo<const char*>& param) {
  return param.index == 0 ? "CrLf" : param.index == 1 ? "Lf" : "Cr";
}

INSTANTIATE_TEST_SUITE_P(Files, LineEnds, ::testing::Values("\r\n", "\n", "\r"), line_end_name);

TEST(LineBreaks, EveryFormBecomesCrLfAndNothingElseChanges) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\r\n\r\nb", "a\r\n\r\nb"},                    // an empty line stays one
      {"a\n\rb", "a\r\n\r\nb"},                        // LF then CR: two breaks
      {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},                // mixed in one file
      {"\xB0\xA1\n\xB0\xA1", "\xB0\xA1\r\n\xB0\xA1"},  // GBK characters around a break
  };
  for (const Case& c : cases) EXPECT_EQ(crlf_line_breaks(c.in), c.out) << c.in;
}

}  // namespace

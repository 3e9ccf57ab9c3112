// English word tools' plain part: the punctuation class and what it removes, the character
// split, and the translation request and answer (against the fake service).
#include <gtest/gtest.h>

#include "core/http/endpoints.h"
#include "core/jobs/job.h"
#include "core/text/charset.h"
#include "fakes/fake_server.h"
#include "fakes/sites.h"
#include "fakes/translate.h"
#include "research/word_tools.h"
#include "support/fresh_services.h"

using namespace tessaly;
using namespace tessaly::fakes;

namespace {

TEST(ResearchWordTools, PunctuationPatternIsOneClassOfTheListWithItsSeparators) {
  // The members are joined by |, so the bar itself is a member of the class. The two-character
  // ellipsis and the final CR LF add their own characters to the class.
  EXPECT_EQ(punctuation_pattern(),
            gbk("[\\*|。|，|；|：|？|！|……|—|～|〔|〕|《|》|‘|’|“|”|\\.|,|;|:|\\?|!|…|-|"
                "~|\\(|\\)|<|>|'|'|\"|、|{|}|_|=|`|~|@|#|$|%|^|&|\r\n]"));
}

// The full-width space is removed even though it is not listed in the class.
TEST(ResearchWordTools, FilterRemovesTheClassAndFullWidthSpaces) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"Chinese punctuation and the line break", gbk("你好，世界！\r\n再见。"), gbk("你好世界再见")},
      {"letters and digits stay", gbk("abc 123，XYZ"), gbk("abc 123XYZ")},
      {"the bar goes, the hyphen stays", "a|b-c", "ab-c"},
      {"ASCII punctuation", "a.b,c;d:e?f!g(h)i<j>k'l\"m{n}o_p=q`r~s@t#u$v%w^x&y*z",
       "abcdefghijklmnopqrstuvwxyz"},
      {"lone CR and LF are members too", "a\rb\nc", "abc"},
      {"full-width space removed, ASCII space kept", gbk("甲　乙 丙"), gbk("甲乙 丙")},
      {"characters outside the list stay", gbk("【标题】「引号」"), gbk("【标题】「引号」")},
      {"empty", "", ""},
  };
  // The name of each case is printed when it fails.
  for (const auto& c : cases) EXPECT_EQ(filter_punctuation(c.in), c.out) << c.name;
}

TEST(ResearchWordTools, SplitPutsEveryCharacterOnALineOfItsOwn) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {gbk("ab你"), gbk("a\r\nb\r\n你\r\n")},
      {gbk("Ａ１"), "A\r\n1\r\n"},  // full-width forms become half-width first
      {gbk("中　文"), gbk("中\r\n \r\n文\r\n")},
      {"a\r\n", "a\r\n\r\r\n\n\r\n"},  // line breaks are characters as well
      {"x\xB0", "x\r\n\xB0\r\n"},      // a lone lead byte at the end stands alone
      {"", ""},
  };
  // Each case gets a fresh job and output, so no text carries over.
  for (const auto& c : cases) {
    Job job;
    TextOutput out(job);
    split_characters(c.in, out.out());
    EXPECT_EQ(out.text(), c.out) << c.in;
  }
}

TEST(ResearchWordTools, RequestBodyAndAnswerLines) {
  // The query is the text converted to UTF-8 and percent-encoded. Hyphen and dot stay as they are,
  // and the space becomes %20.
  EXPECT_EQ(translation_request_body(gbk("你好\r\na-b.c d")),
            "from=zh&to=en&query=%E4%BD%A0%E5%A5%BD%0D%0Aa-b.c%20d&transtype=trans");
  EXPECT_EQ(translation_request_body(""), "from=zh&to=en&query=&transtype=trans");

  // The count starts at -1, so the assertions show that translation_lines sets it.
  int count = -1;
  // Each dst value becomes one CR LF line, in order. The src field is ignored.
  EXPECT_EQ(
      translation_lines("{\"data\":[{\"dst\":\"Hello\",\"src\":\"x\"},{\"dst\":\"it\\u0027s\"}]}", &count),
      "Hello\r\nit\\u0027s\r\n");  // escapes stay as they stand
  EXPECT_EQ(count, 2);
  // The key matches without regard to case, and the count argument may be left out.
  EXPECT_EQ(translation_lines("{\"DST\":\"case\"}"), "case\r\n");
  // An empty dst still gives an empty line and counts as 1.
  EXPECT_EQ(translation_lines("{\"dst\":\"\"}", &count), "\r\n");
  EXPECT_EQ(count, 1);
  // With no dst at all, the result is empty and the count is 0.
  EXPECT_EQ(translation_lines("{\"error\":1}", &count), "");
  EXPECT_EQ(count, 0);
}

class TranslateTest : public ::testing::Test {
 protected:
  // The translation endpoint points at this fixture's fake server.
  void SetUp() override { point_endpoints({{"BAIDU_TRANSLATE", &server}}); }
  test::FreshServices<> services;
  FakeServer server;
  FakeTranslate translate{server};
};

TEST_F(TranslateTest, OnePostForTheWholeTextAndOneLinePerAnswer) {
  Job job;
  // The fake answers each listed word with a dst entry of its own.
  translate.add_word("你", "you");
  translate.add_word("好", "good");
  TranslationResult r = translate_text(job, gbk("你\r\n好\r\n"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.lines, "you\r\ngood\r\n");
  auto requests = server.requests("/v2transapi");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The whole text goes out in one POST body, with its CR LF pairs encoded as %0D%0A.
  EXPECT_EQ(requests[0].body, "from=zh&to=en&query=%E4%BD%A0%0D%0A%E5%A5%BD%0D%0A&transtype=trans");
  EXPECT_FALSE(requests[0].has_header("Cookie"));
}

TEST_F(TranslateTest, FailuresAreReportedNotTurnedIntoAnEmptyResult) {
  Job job;
  translate.set_mode(FakeTranslate::Mode::ServerError);
  TranslationResult r = translate_text(job, gbk("你"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.outcome, ItemOutcome::Failed);
  // The reason names the HTTP status the fake returned.
  EXPECT_EQ(r.reason, gbk("翻译请求失败：服务器回答HTTP 500"));

  translate.set_mode(FakeTranslate::Mode::NoTranslation);
  r = translate_text(job, gbk("你"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, gbk("翻译服务没有返回译文"));
  // An empty text still goes out, and an answer without translations is then no failure.
  r = translate_text(job, "");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.outcome, ItemOutcome::Empty);
  EXPECT_EQ(r.lines, "");
  EXPECT_EQ(server.requests("/v2transapi").back().body, "from=zh&to=en&query=&transtype=trans");

  // A port with nothing listening makes the connection fail. Only the start of the reason is
  // fixed.
  services.network().set_endpoint_overrides("BAIDU_TRANSLATE = http://127.0.0.1:" +
                                            std::to_string(unused_port()));
  r = translate_text(job, gbk("你"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason.rfind(gbk("翻译请求失败："), 0), 0u);
}

}  // namespace

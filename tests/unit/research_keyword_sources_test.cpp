// The keyword miner's requests and answer parsing, checked without a network.
#include <gtest/gtest.h>

#include "core/http/endpoints.h"
#include "research/keyword_sources.h"
#include "support/fresh_services.h"

using namespace tessaly;
using tessaly::test::gbk_list;

namespace {

// Each builder puts its path and query on the host of its own endpoint key, all overridden here.
// Sogou's search escapes even the ASCII letter (%61) because it encodes every byte, while its hint
// URL uses the other encoding. The word library data URL uses %u escapes, and its apostrophe comes
// out as %u2019. Timestamps, keys, dates, uuid and cvid values pass through unchanged.
TEST(KeywordSources, RequestsOnTheConfiguredHosts) {
  test::FreshServices<> services;
  services.network().set_endpoint_overrides(
      "WORDLIB_SEARCH = http://w.test\nWORDLIB_DATA = http://wd.test\nKANDIANBAO_WAJUE = http://k.test\n"
      "TAOBAO_SUGGEST = http://t.test\nSOGOU_INDEX_SEARCH = http://s.test\nSOGOU_INDEX_HINT = "
      "http://sh.test:8080\n"
      "BING_HOME = http://b.test\nBING_SUGGEST = http://bs.test\nBAIDU_SUGGEST = http://z.test\n"
      "SO360_SUGGEST = http://q.test\nBAIDU_WEB_SEARCH = http://www.test");
  const Text seed = gbk("减肥 a-b.c_d");  // U keeps letters, digits, "-" and "."; G encodes every byte
  struct Case {
    std::string url;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {keyword_search_url(seed), "http://www.test/s?wd=%E5%87%8F%E8%82%A5%20a-b.c%5Fd"},
      {wordlib_search_url(seed), "http://w.test/s?wd=%E5%87%8F%E8%82%A5%20a-b.c%5Fd&citype=0"},
      {wordlib_data_url(gbk("减肥's 茶"), "k5Xy", "1700000000123"),
       "http://wd.test/dataprocess.ashx?action=csearch&callback=jQuery110107156980433501303_1406893219390"
       "&kw=%u51CF%u80A5%u2019s%20%u8336&key=k5Xy&from=&_=1700000000123"},
      {kandianbao_url(seed), "http://k.test/wajue/%E5%87%8F%E8%82%A5%20a-b.c%5Fd/"},
      {taobao_suggest_url(gbk("连衣裙"), "1700000000123", "4821"),
       "http://t.test/sug?code=utf-8&q=%E8%BF%9E%E8%A1%A3%E8%A3%99&_ksTS=1700000000123_4821"
       "&callback=jsonp450&k=1&area=c2c&bucketid=1"},
      {sogou_search_url(gbk("减肥a")), "http://s.test/sidx?type=0&query=%BC%F5%B7%CA%61&newstype=-1"},
      {sogou_hint_url(gbk("减肥a"), "2024-02-05", "2024-03-06", "u1x5"),
       "http://sh.test:8080/trend/idx_hint.jsp?ie=utf8&nosplit=1&type=query&query=%E5%87%8F%E8%82%A5a"
       "&fdate=2024-02-05&tdate=2024-03-06&area=&uuid=u1x5&domain=-1"},
      {bing_home_url(), "http://b.test/?scope=web#"},
      {bing_suggest_url(gbk("减肥"), "IG0"),
       "http://bs.test/AS/Suggestions?pt=page.home&scope=web&qry=%E5%87%8F%E8%82%A5&cp=2&o=hs&cvid=IG0"},
      {zhidao_suggest_url(gbk("减肥"), "1700000000123"),
       "http://z.test/su?wd=%E5%87%8F%E8%82%A5&prod=zhidao&_=1700000000123"},
      {so360_suggest_url(gbk("减肥")),
       "http://q.test/"
       "suggest?callback=suggest_so&encodein=utf-8&encodeout=utf-8&format=json&fields=word,obdata"
       "&word=%E5%87%8F%E8%82%A5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.url, c.expected);
}

// days_before_text takes a UTC second count and a day offset and gives the date that many days
// earlier on the China calendar, in year-month-day form. The 31-day case crosses a 29-day
// February. taobao_random_digits must give 3 to 6 digits and nothing else on each of 200 draws.
TEST(KeywordSources, GeneratedValues) {
  // 2024-03-07 01:30 UTC is 09:30 in China; 2024-03-06 20:00 UTC is already the 7th there.
  const long long morning = 1709775000, evening = 1709755200;
  EXPECT_EQ(days_before_text(morning, 0), "2024-03-07");
  EXPECT_EQ(days_before_text(morning, 1), "2024-03-06");
  EXPECT_EQ(days_before_text(morning, 31), "2024-02-05");  // through a leap February
  EXPECT_EQ(days_before_text(evening, 0), "2024-03-07");
  for (int i = 0; i < 200; ++i) {
    std::string r = taobao_random_digits();
    ASSERT_TRUE(r.size() >= 3 && r.size() <= 6) << r;
    ASSERT_EQ(r.find_first_not_of("0123456789"), std::string::npos) << r;
  }
}

// Each parser returns the raw text between its markers, to be cleaned later. Word library entries
// keep their quoted argument list. Kandianbao rows keep inner tags and the next cell, and only
// rows inside the result tbody count. Taobao items keep the tail that taobao_keyword cuts off. The
// 360 reader stops at a blank word, so a blank first word gives nothing.
TEST(KeywordSources, AnswersAsTheMarkersReadThem) {
  struct Case {
    const char* what;
    TextList got;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"word library entries",
       wordlib_entries(gbk("<a onclick=\"getdata(this,'减肥茶','12','k1','')\">x</a>"
                           "<a onclick=\"getdata(this,'减肥药','7','k2','')\">y</a>")),
       gbk_list({"'减肥茶','12','k1',", "'减肥药','7','k2',"})},
      {"word library words", wordlib_keywords(gbk("jQuery1({data:[{kw:\"减肥茶\",n:1},{kw:\"瘦身\",n:2}]})")),
       gbk_list({"减肥茶", "瘦身"})},
      {"kandianbao rows",
       kandianbao_items(
           gbk("<tbody id=\"result\"><tr class=\"r\">\n<td><b>减肥</b>茶</td><td>9</td>\n<td class=\"n\">"
               "1</td>\n</tr>\n<tr class=\"r\">\n<td>瘦身</td><td>8</td>\n<td class=\"n\">2</td>\n</tr>\n"
               "</tbody><tr class=\"r\">\n<td>outside</td><td>0</td>\n<td ")),
       gbk_list({"<b>减肥</b>茶</td><td>9", "瘦身</td><td>8"})},
      // The last item of the list is read too (its closing bracket is part of the "]]").
      {"taobao list",
       taobao_items(gbk("jsonp450({\"result\":[[\"减肥茶\",\"51\"],[\"减肥药\",\"7\"]],\"magic\":[]})")),
       gbk_list({"减肥茶\",\"51", "减肥药\",\"7"})},
      {"taobao one item", taobao_items(gbk("jsonp450({\"result\":[[\"减肥茶\",\"51\"]]})")),
       gbk_list({"减肥茶\",\"51"})},
      {"taobao no list", taobao_items(gbk("jsonp450({\"result\":[]})")), {}},
      {"sogou hints",
       sogou_hints(gbk("{\"code\":0,\"data\":[{\"title\":\"减肥\",\"id\":1},{\"title\":\"瘦身\"}]}")),
       gbk_list({"减肥", "瘦身"})},
      {"bing",
       bing_suggestions(gbk("<li class=\"sa_sg\" query=\"减肥 方法\"><span>x</span></li><li query=\"b\">")),
       gbk_list({"减肥 方法", "b"})},
      // The separator between two suggestions is not one of them.
      {"zhidao",
       zhidao_suggestions(gbk("window.baidu.sug({q:\"减肥\",p:false,s:[\"减肥茶\",\"减肥药\",\"减肥\"]});")),
       gbk_list({"减肥茶", "减肥药", "减肥"})},
      {"zhidao empty", zhidao_suggestions(gbk("window.baidu.sug({q:\"x\",p:false,s:[]});")), {}},
      {"360",
       so360_suggestions(
           gbk("suggest_so({\"query\":\"a\",\"result\":[{\"word\":\"减肥\",\"obdata\":\"\"}]})")),
       gbk_list({"减肥"})},
      {"360 blank first", so360_suggestions(gbk("{\"word\":\"\",\"obdata\":\"\"},{\"word\":\"b\"}")), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // The Sogou uuid and the Bing IG value are read out of the page's script. A page without an IG
  // gives an empty string.
  EXPECT_EQ(sogou_uuid(gbk("<script>var uuid=\"ab-12\";</script>")), "ab-12");
  EXPECT_EQ(bing_ig(gbk("_G={ST:1,IG:\"5C8A\",EF:{}}")), "5C8A");
  EXPECT_EQ(bing_ig(""), "");
}

// In every passing case value 1 is the first quoted value and value 5 the third; a fourth value is
// ignored. The call fails on two values, on an empty second value and on an empty entry. The
// outputs are checked only when it succeeds.
TEST(KeywordSources, WordLibraryEntryValues) {
  struct Case {
    const char* entry;
    bool ok;
    const char* value1;
    const char* value5;
  };
  const std::vector<Case> cases = {
      {"'减肥茶','12','k1',", true, "减肥茶", "k1"},
      {"'减肥茶','12','k1','x',", true, "减肥茶", "k1"},
      {"'减肥茶','12',", false, "", ""},     // fewer than five: no value 5
      {"'减肥茶','','k1',", false, "", ""},  // an empty value ends the list early
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    Text v1, v5;
    EXPECT_EQ(wordlib_entry_values(gbk(c.entry), v1, v5), c.ok) << c.entry;
    if (c.ok) {
      EXPECT_EQ(v1, gbk(c.value1));
      EXPECT_EQ(v5, gbk(c.value5));
    }
  }
}

// taobao_keyword drops everything from the cut marker on, then strips tags, "&nbsp;" and the \/
// escape, so "<em>连衣裙<\/em>" becomes 连衣裙. An item without the marker keeps all its text.
TEST(KeywordSources, TaobaoKeywordCleaning) {
  struct Case {
    const char* item;
    std::string_view cut;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"<b>减肥</b>茶</td><td>9", kKandianbaoCut, "减肥茶"},
      {"减肥<span class=\"h\">茶</span>&nbsp;</td><td>9</td><td>1", kKandianbaoCut, "减肥茶"},
      {"a\\/b\",\"51", kTaobaoCut, "ab"},
      {"<em>连衣裙<\\/em>\",\"51", kTaobaoCut, "连衣裙"},
      {"no cut here", kTaobaoCut, "no cut here"},
  };
  for (const auto& c : cases) EXPECT_EQ(taobao_keyword(gbk(c.item), c.cut), gbk(c.expected)) << c.item;
}

}  // namespace

/*
 * Builds the full request URLs of the miner's suggestion services on the configured endpoint bases
 * and reads their answers by cutting out the texts between fixed markers. Each builder takes its
 * generated values (times, random digits, dates, ids) as arguments, and days_before_text and
 * taobao_random_digits produce such values. Most queries are encoded as UTF-8; the Sogou index
 * search sends GBK bytes. Several parsers return raw items that still need cleaning, such as
 * Taobao's, which taobao_keyword reduces to a keyword.
 */
#include "research/keyword_sources.h"

#include <ctime>

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/patterns/random.h"
#include "core/patterns/web_text.h"

namespace tessaly {
namespace {

// A query value as UTF-8 (letters, digits, "-" and "." kept), or as the GBK bytes, every one encoded.
std::string utf8_query(const Text& text) { return url_encode(text, {.keep_safe = true, .utf8 = true}); }
std::string gbk_query(const Text& text) { return url_encode(text); }

// Collects every text between the markers into a new list.
TextList between_all(std::string_view text, std::string_view left, std::string_view right) {
  TextList out;
  extract_all_between(text, left, right, out);
  return out;
}

}  // namespace

Text keyword_search_url(const Text& keyword) {
  return endpoint_base("BAIDU_WEB_SEARCH") + "/s?wd=" + utf8_query(keyword);
}

Text wordlib_search_url(const Text& seed) {
  return endpoint_base("WORDLIB_SEARCH") + "/s?wd=" + utf8_query(seed) + "&citype=0";
}

// value1 is escaped the JavaScript way, value5 goes in as it stands and t ends the URL as the "_"
// parameter.
Text wordlib_data_url(const Text& value1, const Text& value5, const Text& t) {
  return endpoint_base("WORDLIB_DATA") +
         "/dataprocess.ashx?action=csearch&callback=jQuery110107156980433501303_1406893219390&kw=" +
         js_escape(value1) + "&key=" + value5 + "&from=&_=" + t;
}

Text kandianbao_url(const Text& seed) {
  return endpoint_base("KANDIANBAO_WAJUE") + "/wajue/" + utf8_query(seed) + "/";
}

Text taobao_suggest_url(const Text& seed, const Text& t, const Text& r) {
  // t and r are joined by "_": t "123" and r "4567" give _ksTS=123_4567.
  return endpoint_base("TAOBAO_SUGGEST") + "/sug?code=utf-8&q=" + utf8_query(seed) + "&_ksTS=" + t + "_" + r +
         "&callback=jsonp450&k=1&area=c2c&bucketid=1";
}

Text sogou_search_url(const Text& word) {
  // The only request here that sends the word as GBK bytes.
  return endpoint_base("SOGOU_INDEX_SEARCH") + "/sidx?type=0&query=" + gbk_query(word) + "&newstype=-1";
}

Text sogou_hint_url(const Text& word, const Text& d31, const Text& d1, const Text& uuid) {
  return endpoint_base("SOGOU_INDEX_HINT") +
         "/trend/idx_hint.jsp?ie=utf8&nosplit=1&type=query&query=" + utf8_query(word) + "&fdate=" + d31 +
         "&tdate=" + d1 + "&area=&uuid=" + uuid + "&domain=-1";
}

Text bing_home_url() { return endpoint_base("BING_HOME") + "/?scope=web#"; }

Text bing_suggest_url(const Text& word, const Text& ig) {
  return endpoint_base("BING_SUGGEST") + "/AS/Suggestions?pt=page.home&scope=web&qry=" + utf8_query(word) +
         "&cp=2&o=hs&cvid=" + ig;
}

Text zhidao_suggest_url(const Text& word, const Text& t) {
  return endpoint_base("BAIDU_SUGGEST") + "/su?wd=" + utf8_query(word) + "&prod=zhidao&_=" + t;
}

Text so360_suggest_url(const Text& word) {
  return endpoint_base("SO360_SUGGEST") +
         "/suggest?callback=suggest_so&encodein=utf-8&encodeout=utf-8&format=json&fields=word,obdata&word=" +
         utf8_query(word);
}

Text taobao_random_digits() { return random_digits(random_between(3, 6)); }

Text days_before_text(long long unix_seconds, int days) {
  // The clock is read as China time: the Unix time plus eight hours, taken as UTC.
  std::time_t at = static_cast<std::time_t>(unix_seconds + 8 * 3600 - static_cast<long long>(days) * 86400);
  std::tm tm{};
  gmtime_r(&at, &tm);
  return date_text({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
}

TextList wordlib_entries(const Text& page) { return between_all(page, "getdata(this,", "'')"); }

bool wordlib_entry_values(const Text& entry, Text& value1, Text& value5) {
  // The items alternate between quoted values and the separators between them, so index 4 is the
  // third quoted value.
  TextList values = between_all(entry, "'", "'");
  // Fewer than five items leave value1 and value5 as they were.
  if (values.size() < 5) return false;
  value1 = values[0];
  value5 = values[4];
  return true;
}

TextList wordlib_keywords(const Text& answer) { return between_all(answer, "kw:\"", "\""); }

TextList kandianbao_items(const Text& page) {
  // Only the result table body is searched, so cells elsewhere on the page are not taken.
  Text section = text_between(page, "<tbody id=\"result\">", "</tbody>");
  return between_all(section, "\">\n<td>", "</td>\n<td ");
}

TextList taobao_items(const Text& answer) {
  // The section ends before the "]]" that closes the list, which also takes the last item's
  // closing bracket: put it back, or the last suggestion of every answer would be lost.
  Text section = text_between(answer, "result\":[", "]]");
  // An answer without the list gives no items.
  if (section.empty()) return {};
  // For example, the section ["a","x"],["b","y" with "]" appended gives the items a","x and b","y.
  return between_all(section + "]", "[\"", "\"]");
}

Text taobao_keyword(const Text& item, std::string_view cut) {
  int at = find_text(item, cut);
  // Without the cut the whole item is kept.
  Text first = at == kNotFound ? item : left(item, at - 1);
  return replace_text(strip_html(first), "\\/", "", 1, kAll, true);
}

Text sogou_uuid(const Text& page) { return text_between(page, "var uuid=\"", "\""); }

TextList sogou_hints(const Text& answer) { return between_all(answer, "title\":\"", "\""); }

Text bing_ig(const Text& page) { return text_between(page, "IG:\"", "\""); }

TextList bing_suggestions(const Text& answer) { return between_all(answer, "query=\"", "\""); }

TextList zhidao_suggestions(const Text& answer) {
  // Between equal markers every second item is what lies between two quoted values (the ","
  // that separates them), not a suggestion.
  TextList items = between_all(text_between(answer, "s:[", "]"), "\"", "\"");
  TextList suggestions;
  // Keeps items 0, 2, 4 and so on: s:["a","b"] gives a, ",", b, of which a and b are kept.
  for (size_t i = 0; i < items.size(); i += 2) suggestions.push_back(std::move(items[i]));
  return suggestions;
}

TextList so360_suggestions(const Text& answer) { return between_all(answer, "word\":\"", "\""); }

}  // namespace tessaly

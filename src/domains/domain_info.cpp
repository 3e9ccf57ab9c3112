/*
 * Holds the whois and IP lookups behind the domain information window, and the text of its
 * exports. run_whois_query fetches each domain's whois page and retries while the page lacks the
 * whois block. read_whois then sorts the page into unregistered, unreadable or registered and
 * fills a seven-column row for the sink. run_ip_query makes one request per domain and reads the
 * first result address. Both percent-decode the page as UTF-8 before matching GBK patterns. The
 * exports turn rows back into numbered CR LF lines, and the error export re-parses each all-rows
 * line.
 */
#include "domains/domain_info.h"

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"

namespace tessaly {

const char* const kDomainIpFile = "域名-IP.txt";

namespace {

// Tested against the undecoded text that info_page_text returns, so the check runs before any
// decoding.
const char* const kWhoisMarker = "<div class=\"div_whois\">";

// Six groups in page order: registrar, name servers, DNS servers, update, creation and expiry. The
// line between DNS servers and update time is skipped by the bare .*?. The pattern is built once
// and converted to GBK to match the decoded text.
const std::string& whois_pattern() {
  static const std::string p =
      gbk("<div id=\"whoisinfo\" "
          "class=\"div_whois\">注册商：(.*?)<br/>域名服务器：(.*?)<br/>DNS服务器：(.*?)<br/>"
          ".*?<br/>更新时间：(.*?)<br/>创建时间：(.*?)<br/>过期时间：(.*?)<br/>");
  return p;
}

}  // namespace

// The number is followed directly by each column's label and value. For example, i 2 and the row
// {a.com, r, ...} give "2-域名-a.com-注册商-r...". labels has seven entries, one per DomainInfoRow
// column.
Text all_rows_line(int i, const DomainInfoRow& row) {
  static const char* const labels[] = {"-域名-",     "-注册商-",   "-域名服务器-", "-DNS服务器-",
                                       "-更新时间-", "-创建时间-", "-过期时间-"};
  static const std::vector<std::string> gbk_labels = [] {
    std::vector<std::string> out;
    for (const char* l : labels) out.push_back(gbk(l));
    return out;
  }();
  Text line = to_text(i);
  for (size_t c = 0; c < row.size(); ++c) line += gbk_labels[c] + row[c];
  return line;
}

Text whois_url(const Text& domain) {
  return endpoint_base("CHINAZ_WHOIS") + "/?Domain=" + domain + "&isforceupdate=1";
}

Text ip_page_url(const Text& domain) { return endpoint_base("CHINAZ_IP") + "/?IP=" + domain; }

Text info_page_text(const Bytes& body) { return to_text_bytes(body); }

Text info_decoded_text(const Text& page_text) { return url_decode(page_text, {.utf8 = true}); }

bool has_whois_marker(const Text& page_text) { return find_text(page_text, kWhoisMarker) != kNotFound; }

// The unregistered text is checked first, so a page holding it counts as Unregistered even if the
// fields would also match. Only match 1 is read, and group_text(1, j) is its group j.
WhoisResult read_whois(PatternMatcher& matcher, const Text& decoded_text) {
  WhoisResult result;
  if (find_text(decoded_text, whois_unregistered_text()) != kNotFound) {
    result.outcome = WhoisOutcome::Unregistered;
    return result;
  }
  matcher.search(whois_pattern(), decoded_text);
  if (matcher.match_count() == 0) {
    result.outcome = WhoisOutcome::Unreadable;
    return result;
  }
  for (int j = 1; j <= 6; ++j)
    result.fields[static_cast<size_t>(j - 1)] = clean_remote_text(matcher.group_text(1, j));
  return result;
}

Text read_ip_address(const Text& decoded_text) {
  PatternMatcher matcher;
  // The brackets are escaped so that "[1]" matches literally, and the lazy group stops at the
  // first " ==>>".
  matcher.search(gbk("查询结果\\[1\\]: (.*?) ==>>"), decoded_text);
  return clean_remote_text(matcher.group_text(1, 1));
}

const Text& whois_unregistered_text() {
  static const Text text = gbk("该域名未被注册");
  return text;
}

void run_whois_query(Job& job, const WhoisOptions& options, WhoisSink& sink) {
  static const std::string visiting = gbk("正在访问域名-");
  static const std::string loading = gbk(" -正在加载中..请勿关闭。\r\n");
  static const std::string domain_label = gbk("域名：");
  PatternMatcher matcher;
  matcher.stop_with(job);
  // index is the domain's line in the box, so write_row can put each row on its own line.
  for (size_t l = 0; l < options.domains.size(); ++l) {
    const Text& d = options.domains[l];
    const int index = static_cast<int>(l);
    sink.status(visiting + d + loading);
    const std::string url = whois_url(d);
    HttpResponse response = http_request_bytes(url, {.job = &job});
    Text page = info_page_text(response.body);
    // The user's delay comes after the first request and before any retry, and it is 0 when no
    // delay function is set. Retry n then waits n times retry_pause_ms, so the defaults pause 1, 2
    // and 3 seconds.
    job.sleep_for(std::chrono::milliseconds(options.delay_ms ? options.delay_ms() : 0));
    // A page without the whois block is asked for again a few times, each time after a longer
    // pause; the service is not hammered and the run goes on. A refusal is not asked again.
    for (int attempt = 1; attempt <= options.retries && !has_whois_marker(page) && !response.rate_limited;
         ++attempt) {
      job.sleep_for(std::chrono::milliseconds(options.retry_pause_ms * attempt));
      response = http_request_bytes(url, {.job = &job});
      page = info_page_text(response.body);
    }
    DomainInfoRow row{};
    row[0] = d;
    if (!has_whois_marker(page)) {
      // A rate-limited response ends the retries early. Its row reads rate_limited_text, and any
      // other failure reads query_failed_text. The reason names the missing block when the status
      // was fine, and the request's own problem otherwise.
      const bool limited = request_outcome(response) == RequestOutcome::RateLimited;
      sink.request_problem(
          index + 1, limited ? RequestOutcome::RateLimited : RequestOutcome::Failed,
          response.ok() && response.status < 400 ? "no whois block in the page" : request_problem(response));
      row[1] = limited ? rate_limited_text() : query_failed_text();
      sink.write_row(index, row, limited ? ItemOutcome::RateLimited : ItemOutcome::Failed);
      sink.status(limited ? domain_label + d + rate_limited_text() + gbk("。\r\n")
                          : domain_label + d + gbk("查询失败：whois页面重试") + to_text(options.retries) +
                                gbk("次后仍没有结果。\r\n"));
      continue;
    }
    WhoisResult whois = read_whois(matcher, info_decoded_text(page));
    if (whois.outcome == WhoisOutcome::Unregistered) {
      row[1] = whois_unregistered_text();
      sink.write_row(index, row, ItemOutcome::Empty);
      sink.status(domain_label + d + gbk("是未注册的域名。\r\n"));
      continue;
    }
    if (whois.outcome == WhoisOutcome::Unreadable) {
      // The block is there but not what it should hold: nothing says the domain is registered.
      sink.request_problem(index + 1, RequestOutcome::Failed, "no whois fields in the page");
      row[1] = query_failed_text();
      sink.write_row(index, row, ItemOutcome::Failed);
      sink.status(domain_label + d + gbk("查询失败：whois页面里读不到注册信息。\r\n"));
      continue;
    }
    sink.status(domain_label + d + gbk("访问成功。。。\r\n"));
    // Fields 0 to 5 go into columns 1 to 6; column 0 stays the domain.
    for (size_t j = 0; j < 6; ++j) row[j + 1] = whois.fields[j];
    sink.write_row(index, row, ItemOutcome::Result);
    sink.status(domain_label + d + gbk("是注册好的域名哦。\r\n"));
  }
}

void run_ip_query(Job& job, const TextList& domains, IpQuerySink& sink) {
  for (size_t k = 0; k < domains.size(); ++k) {
    const Text& d = domains[k];
    HttpResponse response = http_request_bytes(ip_page_url(d), {.job = &job});
    RequestOutcome request = page_outcome(response);
    if (request != RequestOutcome::Answered)
      sink.request_problem(static_cast<int>(k) + 1, request, page_problem(response));
    // Only answered pages are parsed. Failed and rate-limited rows carry failure_text, and Empty
    // rows carry the empty IP.
    Text ip = request == RequestOutcome::Answered
                  ? read_ip_address(info_decoded_text(info_page_text(response.body)))
                  : Text();
    ItemOutcome outcome = item_outcome(request, !ip.empty());
    sink.add_row(
        d, outcome == ItemOutcome::Failed || outcome == ItemOutcome::RateLimited ? failure_text(outcome) : ip,
        outcome);
  }
}

// Each named mode returns inside the switch; the final return covers values outside the enum.
Utf8 info_export_file(InfoExport mode) {
  switch (mode) {
    case InfoExport::ErrorDomains:
      return "错误域名.txt";
    case InfoExport::AllRows:
      return "所有域名.txt";
    case InfoExport::DomainDns:
      return "域名-dns.txt";
  }
  return {};
}

Text info_export_text(const std::vector<DomainInfoRow>& rows, InfoExport mode) {
  static const std::string domain_label = gbk("-域名-");
  static const std::string dns_label = gbk("-DNS服务器-");
  // Matches an all-rows line whose name-server and DNS-server columns are both empty, such as a
  // failed or unregistered row, and captures its domain. Each row still gets its CR LF, whether it
  // matched or not.
  static const std::string error_pattern = gbk(".*?-域名-(.*?)-.*?域名服务器--DNS服务器--更新时间");
  PatternMatcher matcher;
  Text out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int i = static_cast<int>(r) + 1;
    const DomainInfoRow& row = rows[r];
    switch (mode) {
      case InfoExport::AllRows:
        out += all_rows_line(i, row);
        break;
      case InfoExport::ErrorDomains:
        matcher.search(error_pattern, all_rows_line(i, row));
        out += matcher.group_text(1, 1);
        break;
      case InfoExport::DomainDns:
        // row[3] is the DNS server column.
        out += to_text(i) + domain_label + row[0] + dns_label + row[3];
        break;
    }
    out += "\r\n";
  }
  return out;
}

// row[1] is the registrar-or-IP column, so after an IP query each line reads domain-IP. These
// lines are not numbered.
Text domain_ip_export_text(const std::vector<DomainInfoRow>& rows) {
  Text out;
  for (const DomainInfoRow& row : rows) out += row[0] + "-" + row[1] + "\r\n";
  return out;
}

}  // namespace tessaly

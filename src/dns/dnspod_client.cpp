/*
 * Implements the DNSPod console, the request bodies, the answer checks and the batch loop. Every
 * request passes through request(), which gives session_request the lock and the cookie jar. Login
 * refreshes the token pair that api_request appends as the query, so any API call carries the pair
 * stored at that moment. The batch reads rows and ticks from the sink. For each row it posts
 * Domain.Create and then one Record.Create per ticked record, writing statuses and the failure log
 * as it goes. Listing parses the XML answer into rows handed over one by one.
 */
#include "dns/dnspod_client.h"

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"
#include "core/text/files.h"

namespace tessaly {
namespace {

// Used both for the base URL and for the cookie domain that logout expires.
constexpr std::string_view kEndpoint = "DNSPOD_WEB";

// Looked up again on every request rather than cached.
std::string base_url() { return endpoint_base(kEndpoint); }

// The fixed pieces of the create-record body around the record's sub-domain.
std::string_view sub_domain_piece(DnsRecord record) {
  // Each piece ends in "value=", so the IP appended after it completes the field; a value outside
  // the three cases gives an empty piece.
  switch (record) {
    case DnsRecord::At:
      return "&ttl=600&sub_domain=%40&record_type=A&record_line=%E9%BB%98%E8%AE%A4&value=";
    case DnsRecord::Www:
      return "&ttl=600&sub_domain=www&record_type=A&record_line=%E9%BB%98%E8%AE%A4&value=";
    case DnsRecord::Star:
      return "&ttl=600&sub_domain=*&record_type=A&record_line=%E9%BB%98%E8%AE%A4&value=";
  }
  return {};
}

// The texts of one record step: running, succeeded, failed, and the log line's tail.
struct RecordStep {
  DnsRecord record;
  const char* running;
  const char* succeeded;
  const char* failed;
  const char* log_tail;
};

// Steps run in this order (@, www, *), each only when its box is ticked; log_tail follows the
// domain name in the failure log.
constexpr RecordStep kRecordSteps[] = {
    {DnsRecord::At, "正在添加域名记录@>>>", "添加记录@成功>>>", "添加记录@失败>>>", " @解析失败\r\n"},
    {DnsRecord::Www, "正在添加域名记录www>>>", "添加记录www成功>>>", "添加记录www失败>>>",
     " www解析失败\r\n"},
    {DnsRecord::Star, "正在添加域名记录*>>>", "添加记录*成功>>>", "添加记录*失败>>>", " *解析失败\r\n"},
};

}  // namespace

HttpResponse DnspodClient::request(Job& job, const Text& url, HttpMethod method, std::string_view body) {
  return session_request(job, mutex_, session_cookies_, url, method, body);
}

DnsLoginResult DnspodClient::login(Job& job, std::string_view email, std::string_view password) {
  {
    // Cleared under the lock before any request, so logged_in() reads false for the whole attempt
    // and stays false if it fails early.
    std::lock_guard lock(mutex_);
    logged_in_ = false;
  }
  // Only whether this page answered matters; its body is unused, and its cookies reach the jar
  // through request().
  HttpResponse page = request(job, base_url() + "/Login", HttpMethod::Get, {});
  if (request_outcome(page) != RequestOutcome::Answered)
    return {DnsLogin::Failed, gbk("打开登录页面失败：") + request_problem_text(page)};
  HttpResponse reply =
      request(job, base_url() + "/Auth/Login", HttpMethod::Post, dnspod_login_body(email, password));
  Text answer = response_text(reply.body);
  // The lock is held from here to the return, so the token and the flag change together; nothing
  // below sends a request.
  std::lock_guard lock(mutex_);
  // Refreshed even after a refusal, so it follows the latest cookies.
  xsrf_pair_ = cookie_value(session_cookies_, "_xsrf", false);
  // Success is decided by the marker alone, before the reply's outcome is checked.
  logged_in_ = answer.find(dnspod_login_marker()) != std::string::npos;
  if (logged_in_) return {DnsLogin::Succeeded, {}};
  if (request_outcome(reply) != RequestOutcome::Answered)
    return {DnsLogin::Failed, gbk("提交登录失败：") + request_problem_text(reply)};
  // The console answers with a status either way; an answer without one says nothing.
  if (answer.find("\"status\"") == std::string::npos)
    return {DnsLogin::NoAnswer, gbk("服务器的回答里没有登录结果")};
  // For example, {"status":"error"} ends here: a refusal with no problem text.
  return {DnsLogin::Failed, {}};
}

bool DnspodClient::logged_in() const {
  std::lock_guard lock(mutex_);
  return logged_in_;
}

void DnspodClient::logout() { clear_site_cookies(service_cookie_domain(kEndpoint)); }

void DnspodClient::run_batch(Job& job, DnsBatchSink& sink) {
  run_dnspod_batch(job, *this, sink, {.failure_log_path = failure_log_path()});
}

Utf8 DnspodClient::failure_log_path() const { return program_path({"DNSpod添加失败记录.txt"}); }

ItemOutcome DnspodClient::list_domains(Job& job, const std::function<void(DomainRows)>& add_rows) {
  // Domain.List is posted with an empty body, only the token query.
  HttpResponse reply = api_request(job, "/Api/Domain.List", {});
  RequestOutcome request = request_outcome(reply);
  // Without an answer, item_outcome maps the request's result to the outcome, and no rows are
  // handed over.
  if (request != RequestOutcome::Answered) return item_outcome(request, false);
  std::vector<DnspodDomainRow> rows = parse_dnspod_domain_list(response_text(reply.body));
  // The row texts are moved out, so afterwards only the vector's size is used.
  for (DnspodDomainRow& row : rows) {
    add_rows({{std::move(row.name), std::move(row.id), to_text(row.position), std::move(row.status),
               std::move(row.records)}});
    job.sleep_for(std::chrono::milliseconds(50));
  }
  // An answer in which the pattern matched nothing counts as Empty.
  return rows.empty() ? ItemOutcome::Empty : ItemOutcome::Result;
}

bool DnspodClient::delete_domain(Job& job, std::string_view domain_id) {
  // Judged only by the marker in the body; the request's outcome is not checked.
  return dnspod_removed(api_post(job, "/Api/Domain.Remove", dnspod_remove_body(domain_id)));
}

Text DnspodClient::api_post(Job& job, std::string_view path, std::string_view body) {
  return response_text(api_request(job, path, body).body);
}

HttpResponse DnspodClient::api_request(Job& job, std::string_view path, std::string_view body) {
  // The pair is appended as stored, without encoding; an empty pair leaves a bare "?".
  std::string url = base_url() + std::string(path) + "?" + xsrf_pair();
  return request(job, url, HttpMethod::Post, body);
}

Text DnspodClient::session_cookies() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so a worker never reads a half-replaced value.
  return session_cookies_;
}

Text DnspodClient::xsrf_pair() const {
  std::lock_guard lock(mutex_);
  return xsrf_pair_;
}

const Text& dnspod_login_marker() {
  static const std::string marker = R"({"status":"success","string":"\/Domain"})";
  return marker;
}

Text dnspod_login_body(std::string_view email, std::string_view password) {
  // The e-mail box may hold percent sequences that stand for bytes: they are decoded, and the
  // bytes are then encoded again so that they arrive as they were meant.
  return "email=" + form_bytes(url_decode(email)) + "&password=" + form_value(trim_both(password)) +
         "&multilogin=f";
}

Text dnspod_create_domain_body(std::string_view domain) {
  return "format=json&lang=cn&error_on_empty=no&use_session=yes&domain=" + form_value(domain) +
         "&group_id=1&is_mark=no";
}

Text dnspod_create_record_body(DnsRecord record, std::string_view domain_id, std::string_view domain,
                               std::string_view ip) {
  // An empty domain_id still gives "domain_id=" with nothing after it, which is what the batch
  // sends when the create failed.
  std::string body =
      "domain_id=" + form_value(domain_id) + "&domain_grade=DP_Free&domain=" + form_value(domain);
  body += sub_domain_piece(record);
  body += form_value(ip);
  body += "&mx=-&format=json&lang=cn&error_on_empty=no&use_session=yes";
  return body;
}

bool dnspod_succeeded(std::string_view response) {
  // A plain substring test, so the marker counts wherever it appears in the body.
  return response.find(R"("code":"1")") != std::string_view::npos;
}

Text dnspod_domain_id(std::string_view response) {
  // Relies on the id being followed directly by the punycode key in the answer.
  return text_between(response, R"("domain":{"id":")", R"(","punycode")");
}

void run_dnspod_batch(Job& job, DnspodClient& client, DnsBatchSink& sink, const DnspodBatchOptions& options) {
  // Read once, so rows added during the run are not processed.
  const int count = sink.row_count();
  std::string failures;
  // failures collects every line of this run, and the whole text replaces the file each time; a
  // run with no failures leaves the previous file as it was.
  auto log_failure = [&](const Text& line) {
    failures += line;
    replace_file(options.failure_log_path, failures);  // a log that cannot be written is ignored
  };
  for (int r = 0; r < count; ++r) {
    // A stop takes effect here, before the row's first request.
    job.checkpoint();
    DomainIpPair pair = sink.row(r);
    Text domain_id;
    bool row_failed = false;

    // A session that ended meanwhile (logged out, or refused by the service) fails the row and
    // says why, instead of sending requests that cannot succeed.
    if (!client.logged_in()) {
      sink.set_status(r, gbk("添加域名失败>>>未登录"));
      log_failure(gbk("域名：") + pair.domain + gbk(" 添加失败（未登录）！\r\n"));
      sink.set_time(r, now_text());
      sink.show_row(r);
      sink.row_done(r, ItemOutcome::Failed);
      // A not-logged-in row skips the delay, so the next row is checked at once.
      continue;
    }
    sink.set_status(r, gbk("正在添加域名>>>"));
    // A failed create is not retried; it is logged, and the row goes on to its record steps.
    Text answer = client.api_post(job, "/Api/Domain.Create", dnspod_create_domain_body(pair.domain));
    if (dnspod_succeeded(answer)) {
      domain_id = dnspod_domain_id(answer);
      sink.set_status(r, gbk("添加域名成功>>>"));
    } else {
      sink.set_status(r, gbk("添加域名失败>>>"));
      row_failed = true;
      log_failure(gbk("域名：") + pair.domain + gbk(" 添加失败！\r\n"));
    }

    // The record steps run whether or not the domain was created (then with an empty ID).
    for (const RecordStep& step : kRecordSteps) {
      // The ticks are read again for every step, so a box changed during the run applies from the
      // next step on.
      if (!sink.ticks().has(step.record)) continue;
      sink.set_status(r, gbk(step.running));
      Text reply = client.api_post(job, "/Api/Record.Create",
                                   dnspod_create_record_body(step.record, domain_id, pair.domain, pair.ip));
      if (dnspod_succeeded(reply)) {
        sink.set_status(r, gbk(step.succeeded));
      } else {
        sink.set_status(r, gbk(step.failed));
        row_failed = true;
        log_failure(gbk("域名：") + pair.domain + gbk(step.log_tail));
      }
    }

    sink.set_time(r, now_text());
    sink.show_row(r);
    sink.row_done(r, row_failed ? ItemOutcome::Failed : ItemOutcome::Result);
    // Read after each row, so a changed delay box applies to the wait that follows it.
    int delay = sink.delay_seconds();
    job.sleep_for(std::chrono::seconds(delay));
  }
}

const Text& dnspod_item_pattern() {
  // An item must have these tags in exactly this order, with CR LF between them and an empty
  // remark; an item that differs matches nothing and gives no row.
  static const std::string pattern =
      "<id>(.*?)</id>\r\n<status>.*?</status>\r\n<grade>.*?</grade>\r\n<group_id>.*?</group_id>\r\n"
      "<searchengine_push>.*?</searchengine_push>\r\n<is_mark>.*?</is_mark>\r\n<ttl>.*?</ttl>\r\n"
      "<cname_speedup>.*?</cname_speedup>\r\n<remark></remark>\r\n<created_on>.*?</created_on>\r\n"
      "<updated_on>.*?</updated_on>\r\n<punycode>.*?</punycode>\r\n<ext_status>(.*?)</ext_status>\r\n"
      "<name>(.*?)</name>\r\n<grade_title>.*?</grade_title>\r\n<is_vip>.*?</is_vip>\r\n<owner>.*?</owner>\r\n"
      "<records>(.*?)</records>";
  return pattern;
}

std::vector<DnspodDomainRow> parse_dnspod_domain_list(std::string_view response) {
  std::vector<DnspodDomainRow> rows;
  // For example, "head<item>A<item>B" gives the pieces head, A and B, and a match in A gets
  // position 1.
  TextList pieces = split_text(response, "<item>");
  const Text error_status = gbk("状态错误"), normal_status = gbk("域名状态正常");
  const Text records_left = gbk("记录数"), records_right = gbk("条");
  PatternMatcher matcher;
  for (size_t p = 0; p < pieces.size(); ++p) {
    if (!matcher.search(dnspod_item_pattern(), pieces[p])) continue;
    // A piece holding several matches gives several rows, all with the same position.
    for (int m = 1; m <= matcher.match_count(); ++m) {
      DnspodDomainRow row;
      row.id = matcher.group_text(m, 1);
      // Only the exact text dnserror marks an error; any other ext_status, empty included, reads
      // as normal.
      row.status = matcher.group_text(m, 2) == "dnserror" ? error_status : normal_status;
      row.name = matcher.group_text(m, 3);
      // In long long: a count near the int limit must not overflow when the two default records go.
      row.records = records_left + to_text(static_cast<long long>(to_int(matcher.group_text(m, 4))) - 2) +
                    records_right;
      row.position = static_cast<int>(p);  // piece p + 1, numbered from 1, shows p
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

Text dnspod_remove_body(std::string_view domain_id) {
  return "format=json&lang=cn&error_on_empty=no&use_session=yes&domain_id=" + form_value(domain_id);
}

bool dnspod_removed(std::string_view response) {
  return response.find(R"("status":{"code":"1","message)") != std::string_view::npos;
}

Text dnspod_removed_line(std::string_view name) { return std::string(name) + gbk("--成功-删除\r\n"); }

}  // namespace tessaly

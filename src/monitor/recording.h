#pragma once
// Recording the network tools' finished items into the results store, beside what each tool
// shows. A run of a tool is one store::RunRecording; a recording sink wraps the sink the window or
// command line gives the tool: it hands every call on unchanged, first, and records each item
// once the tool has finished it (an item cut short by a stop is not recorded). Items are
// recorded trimmed of spaces (a site's home page address as its host); empty lines are not
// recorded. Recording never throws and never
// changes what the tool reports.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/store/store_service.h"
#include "core/text/text.h"
#include "domains/access_test.h"
#include "domains/domain_info.h"
#include "domains/ip_lookup.h"
#include "research/banned_filter.h"
#include "research/domain_mining.h"
#include "research/inclusion.h"
#include "research/url_push.h"

namespace tessaly::monitor {

using store::RunRecording;

// The record of a banned-word check.
store::ItemResult banned_result(const Text& keyword, const BannedCheck& check);

// The banned-word check: one item per keyword, recorded as soon as it is checked (before the
// call is handed on, so a window closed while it shows the row still keeps the check).
class BannedRecording final : public BannedCheckSink {
 public:
  BannedRecording(BannedCheckSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void check_started(int row, int worker) override { inner_.check_started(row, worker); }
  void keyword_checked(int row, const Text& keyword, const BannedCheck& check) override;

 private:
  BannedCheckSink& inner_;
  RunRecording& run_;
};

class InclusionRecording final : public InclusionSink {
 public:
  InclusionRecording(InclusionSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void row_started(int position, const Text& domain) override;
  void count_found(int position, int column, const Text& count, ItemOutcome outcome) override;
  void request_problem(int position, int column, RequestOutcome outcome, const Text& why) override;

 private:
  InclusionSink& inner_;
  RunRecording& run_;
  std::map<int, store::ItemResult> rows_;  // by position, until their last count
};

class AccessRecording final : public AccessSink {
 public:
  AccessRecording(AccessSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void result_line(const Text& line) override;
  void site_checked(int position, const Text& site, const Text& title, ItemOutcome outcome) override;
  void request_problem(int position, RequestOutcome outcome, const Text& why) override;

 private:
  AccessSink& inner_;
  RunRecording& run_;
  std::map<int, Text> problems_;
};

class WhoisRecording final : public WhoisSink {
 public:
  WhoisRecording(WhoisSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void status(const Text& line) override;
  void write_row(int index, const DomainInfoRow& row, ItemOutcome outcome) override;
  void request_problem(int position, RequestOutcome outcome, const Text& why) override;

 private:
  WhoisSink& inner_;
  RunRecording& run_;
  std::map<int, Text> problems_;
};

// The IP lookup window's and command's lookup.
class IpLookupRecording final : public IpLookupSink {
 public:
  IpLookupRecording(IpLookupSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  int row_added(int position, const Text& domain) override;
  void result(int row, const IpLookupResult& found, ItemOutcome outcome) override;
  void request_problem(int position, RequestOutcome outcome, const Text& why) override;

 private:
  IpLookupSink& inner_;
  RunRecording& run_;
  std::map<int, Text> domains_;  // by the inner sink's row handle
  std::map<int, Text> problems_;
  int last_position_ = 0;
};

// The domain information window's IP query.
class IpQueryRecording final : public IpQuerySink {
 public:
  IpQueryRecording(IpQuerySink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void add_row(const Text& domain, const Text& ip, ItemOutcome outcome) override;
  void request_problem(int position, RequestOutcome outcome, const Text& why) override;

 private:
  IpQuerySink& inner_;
  RunRecording& run_;
  Text problem_;  // of the item being looked up
};

class RankRecording final : public DomainMiningSink {
 public:
  RankRecording(DomainMiningSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void rows_found(const std::vector<std::pair<long long, RankRow>>& rows) override;
  void domain_started(int position, const Text& domain) override;
  void request_problem(int position, RequestOutcome outcome, const Text& why) override;
  void pages_capped(int position, long long announced, int read) override {
    inner_.pages_capped(position, announced, read);
  }
  void domain_done(int position, ItemOutcome outcome) override;

 private:
  DomainMiningSink& inner_;
  RunRecording& run_;
  store::ItemResult current_;
};

// The active URL push: one item per URL, with what the service said of it.
class PushRecording final : public PushSink {
 public:
  PushRecording(PushSink& inner, RunRecording& run) : inner_(inner), run_(run) {}
  void url_done(const PushedUrl& url) override;
  void batch_done(const PushTotals& totals) override;

 private:
  PushSink& inner_;
  RunRecording& run_;
};

}  // namespace tessaly::monitor

// What the domain managers share over any console: removing domains one by one.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/jobs/job.h"
#include "dns/dns_console.h"

using namespace tessaly;

namespace {

// A console that confirms every removal but those of "bad", and stops the job at "stop".
struct RemovingConsole : DnsConsole {
  TextList asked;
  DnsLoginResult login(Job&, std::string_view, std::string_view) override { return {}; }
  bool logged_in() const override { return true; }
  void logout() override {}
  void run_batch(Job&, DnsBatchSink&) override {}
  ItemOutcome list_domains(Job&, const std::function<void(DomainRows)>&) override {
    return ItemOutcome::Empty;
  }
  bool delete_domain(Job& job, std::string_view id) override {
    asked.emplace_back(id);
    if (id == "stop") job.request_stop();
    return id != "bad";
  }
};

using Removal = std::tuple<size_t, int, bool>;  // index, confirmed before it, confirmed

TEST(DnsConsole, DomainsAreRemovedInTurnWithTheConfirmedOnesBeforeEachCounted) {
  RemovingConsole console;
  Job job;
  std::vector<Removal> told;
  const int failed = delete_domains(job, console, {"1", "bad", "2", "bad", "3"}, 0,
                                    [&](size_t j, int before, bool ok) { told.emplace_back(j, before, ok); });
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(console.asked, (TextList{"1", "bad", "2", "bad", "3"}));
  EXPECT_EQ(told,
            (std::vector<Removal>{{0, 0, true}, {1, 1, false}, {2, 1, true}, {3, 2, false}, {4, 2, true}}));
}

TEST(DnsConsole, AStopDuringThePauseAfterARemovalEndsTheDeletionThere) {
  RemovingConsole console;
  Job job;
  std::vector<Removal> told;
  // The pause is a minute: only the stop can end it this soon.
  EXPECT_THROW(delete_domains(job, console, {"stop", "3"}, 60'000,
                              [&](size_t j, int before, bool ok) { told.emplace_back(j, before, ok); }),
               JobStopped);
  EXPECT_EQ(console.asked, (TextList{"stop"}));
  EXPECT_EQ(told, (std::vector<Removal>{{0, 0, true}}));  // the answer before the pause is told
}

}  // namespace

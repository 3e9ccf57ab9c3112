/*
 * Carries out the batch removal declared with the console interface: each ID goes to delete_domain
 * in order, the callback hears each answer, then the job sleeps.
 */
#include "dns/dns_console.h"

#include <chrono>

#include "core/jobs/job.h"

namespace tessaly {

int delete_domains(Job& job, DnsConsole& console, const TextList& domain_ids, int pause_ms,
                   const std::function<void(size_t index, int confirmed_before, bool confirmed)>& removed) {
  int failed = 0;
  for (size_t j = 0; j < domain_ids.size(); ++j) {
    const bool confirmed = console.delete_domain(job, domain_ids[j]);
    // j removals came before this one and `failed` of them went unconfirmed, so with j = 3 and one
    // failure, 2 were confirmed.
    removed(j, static_cast<int>(j) - failed, confirmed);
    if (!confirmed) ++failed;
    job.sleep_for(std::chrono::milliseconds(pause_ms));
  }
  return failed;
}

}  // namespace tessaly

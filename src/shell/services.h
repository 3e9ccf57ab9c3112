#pragma once
// The program's services: the window program's (gui/window_services.h) and those of its tools.
// main.cpp makes one and keeps it in force while the program runs; a test makes its own
// (test::FreshServices<Services>). Making one declares every tool folder's windows and pages in
// its table of tools, each folder's registry given the services its tools need.
#include <string>

#include "dns/dns51_client.h"
#include "dns/dnspod_client.h"
#include "gui/window_services.h"
#include "links/external_links.h"

namespace tessaly {

class Services : public WindowServices {
 public:
  explicit Services(std::string program_folder = {});
  ~Services() override;

  // The DNS consoles' sessions, as long as the program runs.
  DnspodClient dnspod;
  Dns51Client dns51;
  // The external link tool's success and failure totals.
  LinkTotals link_totals;
};

}  // namespace tessaly

#pragma once
// The "dnspod解析" page of the main window: the DNSPod login block and the batch that creates
// domains and their "@", "www" and "*" A records from pasted domain and IP lists.
#include "dns/dns_batch_page.h"

namespace tessaly {

class DnspodClient;

class DnspodPage : public DnsBatchPage {
  Q_OBJECT
 public:
  // `console`: the program's session.
  explicit DnspodPage(DnspodClient& console, QWidget* parent = nullptr);
};

}  // namespace tessaly

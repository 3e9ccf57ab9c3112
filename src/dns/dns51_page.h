#pragma once
// The "51dns" page of the main window: the 51dns login block and the batch that adds domains and
// their "www", "@" and "*" A records from pasted domain and IP lists.
#include "dns/dns_batch_page.h"

namespace tessaly {

class Dns51Client;

class Dns51Page : public DnsBatchPage {
  Q_OBJECT
 public:
  // `console`: the program's session.
  explicit Dns51Page(Dns51Client& console, QWidget* parent = nullptr);
};

}  // namespace tessaly

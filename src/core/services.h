#pragma once
// What the plain parts share while a program runs: the program folder, the network (endpoints,
// transport settings, the per-host schedule, the cookie store) and the results store service.
// The owner makes one and puts it in force: the window program for its whole run (with the window
// side's services, gui/window_services.h), the command line for each run, a test for each case.
// The parts deep down that everything calls (the request layer, the endpoint table, the program's
// files) use the services in force; everything else is handed what it needs.
#include <mutex>
#include <string>

#include "core/http/network.h"
#include "core/store/store_service.h"

namespace tessaly {

class CoreServices {
 public:
  // `program_folder`: "" for the usual one (program_folder(), core/text/files.h).
  explicit CoreServices(std::string program_folder = {});
  virtual ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  // The folder set here, else TESSALY_PROGRAM_FOLDER, else the program's own (files.h).
  std::string program_folder() const;
  // "" goes back to the usual folder; a trailing separator is dropped.
  void set_program_folder(std::string folder);

  Network& network() { return network_; }
  // The results store the tools record into.
  store::StoreService& store() { return store_; }

 private:
  mutable std::mutex folder_mutex_;
  std::string program_folder_;
  Network network_;
  store::StoreService store_;
};

// The services in force: the innermost ServicesInForce's, else the process's own, made on first
// use with the usual program folder and nothing overridden (programs that never set any: the
// benchmarks, the fuzzers).
CoreServices& services_in_force();
// The network of the services in force.
Network& network();

// Puts `services` in force for its lifetime; the services in force before are again after it.
// Made and ended by the owner while no worker uses the services (a worker reads them as it goes).
// Either way the cookie listener of the network now in force is called: its store is the one in
// force now.
class ServicesInForce {
 public:
  explicit ServicesInForce(CoreServices& services);
  ~ServicesInForce();
  ServicesInForce(const ServicesInForce&) = delete;
  ServicesInForce& operator=(const ServicesInForce&) = delete;

 private:
  CoreServices* previous_;
};

}  // namespace tessaly

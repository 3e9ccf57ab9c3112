#pragma once
// The tests' one way to start from a clean program state: services of the test's own, in force
// for the fixture's lifetime. They have a program folder of their own (a new temporary folder,
// removed at the end), a network with no endpoint overrides, default transport settings, an empty
// cookie store and an empty request schedule, and a results store service in that folder (with
// the window side's services: the real hooks, fresh console sessions and link totals, every tool
// registered). Whatever a test changes in them ends with them; the services in force before are
// in force again afterwards.
//
// Make one where the test starts (a member of the gtest fixture or the QTest class, or a local)
// and let nothing that uses it run on after it: workers of a window that may outlive the test's
// clean-up need services that live longer (the test program's own).
#include "core/services.h"
#include "support/test_support.h"

namespace tessaly::test {

// FreshServices<> for the plain parts (the unit tests); FreshServices<Services> with the window
// side's (shell/services.h).
template <class Base = CoreServices>
class FreshServices : public Base {
 public:
  FreshServices() { this->set_program_folder(folder_.path()); }
  // The program folder.
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  ServicesInForce in_force_{*this};
};

}  // namespace tessaly::test

/*
 * Builds the window services, then registers every tool folder's tools into them.
 */
#include "shell/services.h"

#include "shell/tools.h"

namespace tessaly {

Services::Services(std::string program_folder) : WindowServices(std::move(program_folder)) {
  register_all_tools(*this);
}

Services::~Services() = default;

}  // namespace tessaly

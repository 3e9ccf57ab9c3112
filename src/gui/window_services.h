#pragma once
// The window program's services: the plain parts' (core/services.h) and the window side's, the
// hooks every modal or outside-world action goes through (hooks.h) and the table of tools the
// toolbox, the pages and the tool windows are made from (tool_registry.h). The shell makes the
// program's (shell/services.h, with the tools' own) and keeps it in force while the program
// runs; the window parts deep down (message boxes, tool windows) use the one in force.
#include <string>

#include "core/services.h"
#include "gui/hooks.h"
#include "gui/tool_registry.h"

namespace tessaly {

class WindowServices : public CoreServices {
 public:
  explicit WindowServices(std::string program_folder = {});
  ~WindowServices() override;

  // The real ones until a test answers them.
  UiHooks hooks = real_ui_hooks();
  ToolRegistry tools;
  // The tools keep their inputs between sessions (gui/input_memory.h): on in the program, off
  // in tests unless a test tries it, so that every window of a test opens with its samples.
  bool remember_inputs = false;
};

// The window services in force; null when the services in force are the plain parts' alone.
WindowServices* window_services();

}  // namespace tessaly

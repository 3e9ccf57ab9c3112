#pragma once
// The one table of tools. Each tool folder declares its windows and pages once, in its registry
// file (id, title, size, launcher buttons, factory); the shell builds the toolbox, the pages and
// the tool windows from these declarations and is the only place that includes tool folders.
// The table belongs to the window services (gui/window_services.h), which the shell makes.
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tessaly {

// A button that opens a tool window or shows a page: its place in a launcher group (a group box
// of the toolbox page, or of the "VIP专使用功能" page) and its objectName and caption.
struct ToolButton {
  const char* group;  // the group box's objectName, for example "分组框11"
  int position;       // order within the group
  const char* name;   // the button's objectName
  const char* caption;
};

struct ToolEntry {
  int window = 0;          // the tool window's number (1 and up); 0 for a main-window page
  int page = -1;           // the main-window page the tool fills (window 0)
  const char* title = "";  // window title (UTF-8; may be empty)
  int width = 0, height = 0;
  std::vector<ToolButton> buttons{};
  // The window's entry in the main window's menu (its objectName and caption), when it has one.
  const char* menu_name = nullptr;
  const char* menu_caption = nullptr;
  // Builds the tool window (a ToolWindow for `window`), or the content of page `page`.
  std::function<QWidget*(QWidget* parent)> create{};
  // Its inputs are kept between sessions (gui/input_memory.h).
  bool keeps_inputs = false;
};

// A ToolEntry::create that makes a W from the services the registry hands it (held by
// reference: they outlive every window) and the parent: `make_tool<W>(store_service)`.
template <class W, class... Services>
std::function<QWidget*(QWidget* parent)> make_tool(Services&... services) {
  return [&services...](QWidget* parent) -> QWidget* { return new W(services..., parent); };
}

// The table of tools of one program: each tool folder adds its entries (its registry file,
// given the services its tools need); the shell builds the toolbox, the pages and the tool windows
// from them.
class ToolRegistry {
 public:
  // Adds an entry; a second entry for the same window or page replaces the first.
  void add(ToolEntry entry);
  const std::vector<ToolEntry>& entries() const { return entries_; }
  const ToolEntry* window(int window) const;
  const ToolEntry* page(int page) const;
  // Every entry added so far keeps its inputs between sessions.
  void keep_inputs_of_all();

 private:
  std::vector<ToolEntry> entries_;
};

// The tools of the window services in force (gui/window_services.h); none without them.
const std::vector<ToolEntry>& registered_tools();
const ToolEntry* window_entry(int window);
const ToolEntry* page_entry(int page);

}  // namespace tessaly

/*
 * Keeps the tool entries in one vector and finds them by window number or, for main-window pages,
 * by page number. The free lookups use the window services in force and find nothing without them.
 */
#include "gui/tool_registry.h"

#include <algorithm>

#include "gui/window_services.h"

namespace tessaly {

void ToolRegistry::add(ToolEntry entry) {
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const ToolEntry& e) {
    // A window entry matches by its number; a page entry (window 0) matches only other page
    // entries with the same page.
    return entry.window ? e.window == entry.window : (e.window == 0 && e.page == entry.page);
  });
  if (same != entries_.end())
    *same = std::move(entry);
  else
    entries_.push_back(std::move(entry));
}

void ToolRegistry::keep_inputs_of_all() {
  for (ToolEntry& e : entries_) e.keeps_inputs = true;
}

const ToolEntry* ToolRegistry::window(int window) const {
  // Window 0 never matches, so pages are found only through page().
  for (const auto& e : entries_)
    if (window && e.window == window) return &e;
  return nullptr;
}

const ToolEntry* ToolRegistry::page(int page) const {
  for (const auto& e : entries_)
    if (e.window == 0 && e.page == page) return &e;
  return nullptr;
}

const std::vector<ToolEntry>& registered_tools() {
  // Static, so the reference returned when there are no services stays valid.
  static const std::vector<ToolEntry> none;
  WindowServices* services = window_services();
  return services ? services->tools.entries() : none;
}

const ToolEntry* window_entry(int window) {
  WindowServices* services = window_services();
  return services ? services->tools.window(window) : nullptr;
}

const ToolEntry* page_entry(int page) {
  WindowServices* services = window_services();
  return services ? services->tools.page(page) : nullptr;
}

}  // namespace tessaly

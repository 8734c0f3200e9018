// Read-only questions about the windows on the screen: titles, owners, geometry, stacking.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/XConnection.h"

namespace forms::e2e {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  std::string ToString() const;
};

// Whole-number values (CARDINAL or WINDOW lists) of a property; empty when absent.
std::vector<unsigned long> ListProperty(const XConnection& x, Window window, const char* name);
// _NET_WM_NAME (UTF-8), falling back to WM_NAME.
std::optional<std::string> WindowTitle(const XConnection& x, Window window);
// The window's children, bottom of the stacking order first; empty when it is gone.
std::vector<Window> Children(const XConnection& x, Window window);
std::optional<unsigned long> WindowPid(const XConnection& x, Window window);
// The names of the atoms an ATOM-list property holds; empty when absent.
std::vector<std::string> AtomNames(const XConnection& x, Window window, const char* property);
// Atom names in _NET_WM_STATE, e.g. "_NET_WM_STATE_ABOVE".
inline std::vector<std::string> WindowStates(const XConnection& x, Window window) {
  return AtomNames(x, window, "_NET_WM_STATE");
}

bool IsWindowViewable(const XConnection& x, Window window);
// The window's outline in root coordinates; nullopt when the window is gone.
std::optional<Rect> RootGeometry(const XConnection& x, Window window);

// Every window that carries _NET_WM_PID down to five levels below the root: managed
// clients (openbox nests them three deep in their frames) and windows that bypass it.
std::vector<Window> WindowsWithPid(const XConnection& x);
std::vector<Window> ViewableWindowsOf(const XConnection& x, unsigned long pid);
std::optional<Window> FindViewableWindowTitled(const XConnection& x, const std::string& title);

// The child of the root that holds `window` (its frame when managed); the X stacking unit.
std::optional<Window> TopLevelAncestor(const XConnection& x, Window window);
// Position of `window`'s top-level ancestor in the root's bottom-to-top child order.
std::optional<std::size_t> StackingIndex(const XConnection& x, Window window);

// A line per viewable window with a pid: id, pid, title, geometry. For failure messages.
std::string DescribeWindows(const XConnection& x);

}  // namespace forms::e2e

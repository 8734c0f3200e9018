// Window queries over plain Xlib; every call tolerates windows that vanish meanwhile.
#include "support/WindowQueries.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace forms::e2e {
namespace {

// Reads window properties, the window tree and geometry through Xlib and returns them as plain C++
// values. ReadProperty fetches the raw data that ListProperty and WindowTitle decode, and the pid
// lookup and window searches build on those two. Buffers that Xlib allocates are held by XPtr,
// which releases them with XFree on each return path. Every query asks the server anew, so two
// answers about one window may describe different moments; a failed query gives an empty or absent
// result.
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// `count` is in items of `format` bits, not in bytes: three 32-bit items give 3.
struct RawProperty {
  XPtr<unsigned char> data;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
};

RawProperty ReadProperty(const XConnection& x, Window window, const char* name) {
  RawProperty result;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  // The length limit is in four-byte units, so at most 65536 * 4 = 262144 bytes are read.
  // AnyPropertyType accepts whatever type is stored, which leaves checking `format` to the
  // callers.
  const int status =
      XGetWindowProperty(x.get(), window, x.GetAtom(name), 0, 1 << 16, False, AnyPropertyType,
                         &result.type, &result.format, &result.count, &bytes_after, &data);
  result.data.reset(data);
  if (status != Success || result.type == None) result.count = 0;
  return result;
}

std::optional<Window> Parent(const XConnection& x, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x.get(), window, &root, &parent, &children, &count) == 0) return std::nullopt;
  XPtr<Window> owner(children);
  return parent;
}

// Lists a window before its descendants and keeps descending below one that has a pid. A depth of
// 1 stops at the direct children, so 5 from the root reaches the fifth level.
void CollectWithPid(const XConnection& x, Window window, int depth, std::vector<Window>& out) {
  for (Window child : Children(x, window)) {
    if (WindowPid(x, child)) out.push_back(child);
    if (depth > 1) CollectWithPid(x, child, depth - 1, out);
  }
}

}  // namespace

std::vector<Window> Children(const XConnection& x, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(x.get(), window, &root, &parent, &children, &count) == 0) return {};
  // `children` is null when there are none; `count` is then 0 and the vector comes out empty.
  XPtr<Window> owner(children);
  return std::vector<Window>(children, children + count);
}

std::string Rect::ToString() const {
  return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
         std::to_string(y);
}

std::vector<unsigned long> ListProperty(const XConnection& x, Window window, const char* name) {
  const RawProperty property = ReadProperty(x, window, name);
  // Other formats must stop here: five 8-bit items fill five bytes, and reading them as five longs
  // would run past the buffer.
  if (property.format != 32) return {};
  // Xlib hands 32-bit items back as longs.
  const auto* values = reinterpret_cast<const unsigned long*>(property.data.get());
  return std::vector<unsigned long>(values, values + property.count);
}

std::optional<std::string> WindowTitle(const XConnection& x, Window window) {
  for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
    const RawProperty property = ReadProperty(x, window, name);
    if (property.format == 8 && property.data) {
      return std::string(reinterpret_cast<const char*>(property.data.get()), property.count);
    }
  }
  return std::nullopt;
}

std::optional<unsigned long> WindowPid(const XConnection& x, Window window) {
  const auto values = ListProperty(x, window, "_NET_WM_PID");
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::vector<std::string> AtomNames(const XConnection& x, Window window, const char* property) {
  std::vector<std::string> names;
  for (unsigned long atom : ListProperty(x, window, property)) {
    XPtr<char> name(XGetAtomName(x.get(), atom));
    // An atom without a name is skipped, so the result can be shorter than the property's list.
    if (name) names.emplace_back(name.get());
  }
  return names;
}

bool IsWindowViewable(const XConnection& x, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.get(), window, &attributes) == 0) return false;
  // IsViewable also requires mapped ancestors, so a mapped client inside an unmapped frame gives
  // false.
  return attributes.map_state == IsViewable;
}

std::optional<Rect> RootGeometry(const XConnection& x, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.get(), window, &attributes) == 0) return std::nullopt;
  Rect rect{0, 0, attributes.width, attributes.height};
  Window child = 0;
  // The attributes hold a position relative to the parent, so the window's origin is translated
  // instead: a client at (5, 20) in a borderless frame at (100, 50) gives (105, 70).
  if (!XTranslateCoordinates(x.get(), window, x.Root(), 0, 0, &rect.x, &rect.y, &child)) {
    return std::nullopt;
  }
  return rect;
}

std::vector<Window> WindowsWithPid(const XConnection& x) {
  std::vector<Window> found;
  CollectWithPid(x, x.Root(), 5, found);
  return found;
}

std::vector<Window> ViewableWindowsOf(const XConnection& x, unsigned long pid) {
  std::vector<Window> found;
  for (Window window : WindowsWithPid(x)) {
    // A pid that can no longer be read is nullopt, which never equals `pid`, so a vanished window
    // drops out.
    if (WindowPid(x, window) == pid && IsWindowViewable(x, window)) found.push_back(window);
  }
  return found;
}

std::optional<Window> FindViewableWindowTitled(const XConnection& x, const std::string& title) {
  for (Window window : WindowsWithPid(x)) {
    // The first match wins, in the order of WindowsWithPid: lower siblings first, outer windows
    // before inner ones.
    if (WindowTitle(x, window) == title && IsWindowViewable(x, window)) return window;
  }
  return std::nullopt;
}

std::optional<Window> TopLevelAncestor(const XConnection& x, Window window) {
  Window current = window;
  while (true) {
    const auto parent = Parent(x, current);
    if (!parent) return std::nullopt;
    // Stops one step below the root; a window that is already a child of the root is returned
    // itself.
    if (*parent == x.Root()) return current;
    current = *parent;
  }
}

std::optional<std::size_t> StackingIndex(const XConnection& x, Window window) {
  const auto top = TopLevelAncestor(x, window);
  if (!top) return std::nullopt;
  const auto order = Children(x, x.Root());
  // With root children A, B, C from the bottom up, a window inside B gives 1. The tree is read
  // again after the ancestor is found, so the ancestor may be missing by now.
  const auto it = std::find(order.begin(), order.end(), *top);
  if (it == order.end()) return std::nullopt;
  return static_cast<std::size_t>(it - order.begin());
}

std::string DescribeWindows(const XConnection& x) {
  std::ostringstream out;
  for (Window window : WindowsWithPid(x)) {
    // A window may vanish between these queries; its line then falls back to pid 0, an empty title
    // or "gone" rather than being dropped.
    const auto geometry = RootGeometry(x, window);
    out << "  window 0x" << std::hex << window << std::dec << " pid "
        << WindowPid(x, window).value_or(0) << " title \"" << WindowTitle(x, window).value_or("")
        << "\" " << (geometry ? geometry->ToString() : "gone")
        << (IsWindowViewable(x, window) ? " viewable" : " unmapped") << "\n";
  }
  const std::string text = out.str();
  return text.empty() ? "  (no window with _NET_WM_PID)\n" : text;
}

}  // namespace forms::e2e

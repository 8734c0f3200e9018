// Popup lookup by XQueryTree over the root's children and their override-redirect flag.
#include "support/PopupMenus.h"

#include <sstream>

namespace forms::e2e {
namespace {

// Finds a program's popups by looking at the root's children afresh on each poll. A child counts
// when it is viewable, has override-redirect set and passes SameProgram against the main window.
// Both waits repeat that lookup and keep the latest list outside the polling lambda, so a failure
// describes the windows last seen.
bool IsViewableOverrideRedirect(const XConnection& x, Window window) {
  XWindowAttributes attributes{};
  // A window whose attributes cannot be read counts as no popup.
  if (XGetWindowAttributes(x.get(), window, &attributes) == 0) return false;
  return attributes.override_redirect && attributes.map_state == IsViewable;
}

bool SameProgram(const XConnection& x, Window window, Window main_window) {
  const auto pid = WindowPid(x, window);
  // The first test keeps two windows without a process id from matching, since two empty optionals
  // compare equal.
  if (pid && pid == WindowPid(x, main_window)) return true;
  const auto leader = ListProperty(x, window, "WM_CLIENT_LEADER");
  // Likewise, two missing leader properties would be equal empty lists.
  return !leader.empty() && leader == ListProperty(x, main_window, "WM_CLIENT_LEADER");
}

std::string Describe(const XConnection& x, const std::vector<Window>& popups) {
  std::ostringstream out;
  for (Window window : popups) {
    // A popup whose geometry can no longer be read is still listed, with a default Rect.
    out << "  popup 0x" << std::hex << window << std::dec << " at "
        << RootGeometry(x, window).value_or(Rect{}).ToString() << "\n";
  }
  return popups.empty() ? "  (no popup)\n" : out.str();
}

}  // namespace

std::vector<Window> ViewablePopupsOf(const XConnection& x, Window main_window) {
  std::vector<Window> found;
  for (Window window : Children(x, x.Root())) {
    if (IsViewableOverrideRedirect(x, window) && SameProgram(x, window, main_window)) {
      found.push_back(window);
    }
  }
  return found;
}

::testing::AssertionResult WaitForPopup(const XConnection& x, Window main_window, Rect* found,
                                        Millis timeout) {
  std::vector<Window> popups;
  const bool one = PollUntil(timeout, [&] {
    popups = ViewablePopupsOf(x, main_window);
    // Two popups at once, such as a menu with its submenu, keep the wait going.
    return popups.size() == 1;
  });
  if (one) {
    // The popup may close between the poll and this query; *found is then left untouched and the
    // wait fails.
    if (const auto geometry = RootGeometry(x, popups.front())) {
      *found = *geometry;
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "expected one popup of the program, saw:\n"
                                       << Describe(x, popups);
}

::testing::AssertionResult WaitUntilNoPopup(const XConnection& x, Window main_window,
                                            Millis timeout) {
  std::vector<Window> popups;
  if (PollUntil(timeout, [&] { return (popups = ViewablePopupsOf(x, main_window)).empty(); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "a popup of the program is still shown:\n"
                                       << Describe(x, popups);
}

}  // namespace forms::e2e

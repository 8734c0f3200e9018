#include "forms/qt/QtDisplayChoice.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace forms::qt {
namespace {

std::optional<DisplayChoice> decided;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Qt takes a list of platforms, each with its options ("xcb:option;wayland"), and tries them
// in order.
bool NamesX11First(std::string_view platforms) {
  const std::string_view first = platforms.substr(0, platforms.find_first_of(";:"));
  return first == "xcb";
}

bool IsWaylandSession(const DisplayEnvironment& environment) {
  return !environment.waylandDisplay.empty() || environment.sessionType == "wayland";
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
          Variable("XDG_SESSION_TYPE")};
}

DisplayChoice ChooseDisplay(const DisplayEnvironment& environment) {
  if (!environment.qtPlatform.empty()) {
    return {NamesX11First(environment.qtPlatform) ? DisplayKind::kX11 : DisplayKind::kNamed, "",
            ""};
  }
  // Named here, not left to Qt: Qt 6.4 picks its Wayland platform in a Wayland session.
  if (!environment.display.empty()) return {DisplayKind::kX11, "xcb", ""};
  if (IsWaylandSession(environment)) {
    return {DisplayKind::kNone, "",
            "this Wayland session has no XWayland (DISPLAY is not set), which the cover needs "
            "to stay above every window: install XWayland (Debian's package xwayland) or turn "
            "it on in the compositor's settings"};
  }
  return {DisplayKind::kNone, "", "no X display to show the windows on: DISPLAY is not set"};
}

void DecideDisplay() { decided = ChooseDisplay(CurrentDisplayEnvironment()); }

const DisplayChoice& ChosenDisplay() {
  if (!decided) DecideDisplay();
  return *decided;
}

}  // namespace forms::qt

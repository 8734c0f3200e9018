// Where the program's windows show, decided once before anything of the backend runs: the
// starting cover, Qt's platform and every X11 step follow this one decision.
#pragma once

#include <string>

namespace forms::qt {

enum class DisplayKind {
  kX11,    // an X server: the desktop's own, or XWayland in a Wayland session
  kNamed,  // a platform other than X11 the user named (QT_QPA_PLATFORM): no X11 machinery
  kNone,   // nothing to show on; `missing` says what is missing
};

struct DisplayChoice {
  DisplayKind kind = DisplayKind::kNone;
  // The platform Qt is told to use; empty: Qt reads the one the user named itself.
  std::string qtPlatform;
  // For kNone: one line for the terminal, what is missing and how to get it.
  std::string missing;
};

// What the decision reads from the environment; an empty value is an unset variable.
struct DisplayEnvironment {
  std::string qtPlatform;      // QT_QPA_PLATFORM
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string sessionType;     // XDG_SESSION_TYPE
};

DisplayEnvironment CurrentDisplayEnvironment();

// The decision itself. A platform the user names is taken as named. Otherwise the program
// shows on X11, in a Wayland session too, through XWayland: a top-most full-screen window
// that later windows stay below exists there on every desktop, while Wayland itself offers
// no such window to a Qt 6.4 program.
DisplayChoice ChooseDisplay(const DisplayEnvironment& environment);

// Makes the decision for this run, from the environment as it is now.
void DecideDisplay();
// The decision of this run; made on first use when DecideDisplay has not run.
const DisplayChoice& ChosenDisplay();

}  // namespace forms::qt

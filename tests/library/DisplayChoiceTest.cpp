// Where the program shows, from the environment a desktop session gives it: X11 wherever an
// X server is named (XWayland in a Wayland session), the platform a user names as named, and
// a refusal that says what is missing where there is nothing to show on.
#include <gtest/gtest.h>

#include <string>

#include "forms/qt/QtDisplayChoice.h"

namespace forms::qt {
namespace {

struct ChoiceCase {
  const char* name;
  DisplayEnvironment environment;  // QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE
  DisplayKind kind;
  const char* qtPlatform;  // what Qt is told
  const char* missing;     // a part of the refusal's line
  friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }
};

class DisplayChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoiceTest, FollowsTheSession) {
  const DisplayChoice choice = ChooseDisplay(GetParam().environment);
  EXPECT_EQ(choice.kind, GetParam().kind);
  EXPECT_EQ(choice.qtPlatform, GetParam().qtPlatform);
  EXPECT_NE(choice.missing.find(GetParam().missing), std::string::npos) << choice.missing;
  EXPECT_EQ(choice.missing.find('\n'), std::string::npos);
}

constexpr auto kX11 = DisplayKind::kX11;
constexpr auto kNamed = DisplayKind::kNamed;
constexpr auto kNone = DisplayKind::kNone;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sessions, DisplayChoiceTest, ::testing::Values(
  ChoiceCase{"X11Session",               {"", ":0", "", "x11"},                    kX11,   "xcb", ""},
  ChoiceCase{"NoSessionType",            {"", ":0", "", ""},                       kX11,   "xcb", ""},
  // Qt 6.4 would take its Wayland platform here: the program shows on XWayland instead.
  ChoiceCase{"WaylandWithXWayland",      {"", ":1", "wayland-0", "wayland"},       kX11,   "xcb", ""},
  ChoiceCase{"WaylandSocketOnly",        {"", ":1", "wayland-1", ""},              kX11,   "xcb", ""},
  ChoiceCase{"WaylandSessionTypeOnly",   {"", ":1", "", "wayland"},                kX11,   "xcb", ""},
  ChoiceCase{"WaylandWithoutXWayland",   {"", "", "wayland-0", "wayland"},         kNone,  "",    "XWayland"},
  ChoiceCase{"WaylandSocketNoXWayland",  {"", "", "wayland-0", ""},                kNone,  "",    "compositor's settings"},
  ChoiceCase{"NothingAtAll",             {"", "", "", ""},                         kNone,  "",    "DISPLAY is not set"},
  ChoiceCase{"X11SessionWithoutDisplay", {"", "", "", "x11"},                      kNone,  "",    "DISPLAY is not set"},
  // What the user names is taken as named; Qt reads it itself.
  ChoiceCase{"NamedXcb",                 {"xcb", ":0", "wayland-0", "wayland"},    kX11,   "",    ""},
  ChoiceCase{"NamedXcbWithOptions",      {"xcb:nograb;wayland", ":0", "", ""},     kX11,   "",    ""},
  ChoiceCase{"NamedWayland",             {"wayland", ":1", "wayland-0", "wayland"}, kNamed, "",   ""},
  ChoiceCase{"NamedWaylandBeforeXcb",    {"wayland;xcb", ":1", "wayland-0", ""},   kNamed, "",    ""},
  ChoiceCase{"NamedOffscreen",           {"offscreen", "", "", ""},                kNamed, "",    ""},
  ChoiceCase{"NamedXcbLookalike",        {"xcbx", ":0", "", ""},                   kNamed, "",    ""}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace forms::qt

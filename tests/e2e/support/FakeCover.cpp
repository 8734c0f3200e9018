// A stand-in for the program, used only to prove the harness: a borderless, stay-on-top
// window over the whole screen whose colour and pointer come from orvanta.ini beside it.
//
// Color=0|1|2 -> black, white, grey; Protect=mouse hides the pointer; Dialog=1 first shows a
// dialog titled "エラー" that Return dismisses. Ends with status 0 on WM_DELETE_WINDOW or
// SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Reads its settings, shows a dialog if asked to, then covers the screen with one plain window
// until told to end. main sets the order: the cover is made only after Run has returned true for
// the dialog, and a second Run, given 0, then keeps it up. The SIGTERM handler does no more than
// set this flag, which Run tests between passes over the X events. Settings pass from ReadSettings
// to main as strings, and main turns them into a grey level and a pointer choice for MakeCover.
volatile std::sig_atomic_t terminate_requested = 0;

void OnTerminate(int) { terminate_requested = 1; }

std::map<std::string, std::string> ReadSettings() {
  std::map<std::string, std::string> values;
  // The folder comes from the executable's own path, so the working folder it was started in does
  // not matter.
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(folder / "orvanta.ini");
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    // Splits at the first '=', so "Color=1" stores "1" under "Color". Lines without one are
    // skipped, and a repeated name keeps its last value.
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

class FakeApp {
 public:
  explicit FakeApp(Display* display) : display_(display) {}

  Window MakeWindow(int x, int y, int width, int height, unsigned long pixel, const char* title,
                    const char* type) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel;
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    const Window window = XCreateWindow(
        display_, Root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XSizeHints hints{};
    // Marks position and size as chosen by the user, which asks the window manager to keep them
    // instead of placing the window itself.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, window, &hints);
    XChangeProperty(display_, window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    // Xlib reads format 32 property data as an array of long, even where long has 64 bits, hence
    // the widening here and for the atoms.
    const long pid = getpid();
    SetAtoms(window, "_NET_WM_PID", XA_CARDINAL, &pid, 1);
    const long window_type = static_cast<long>(Intern(type));
    SetAtoms(window, "_NET_WM_WINDOW_TYPE", XA_ATOM, &window_type, 1);
    // Listing this protocol makes the window manager ask for a close with a message, which
    // IsDeleteRequest recognises, instead of cutting the connection.
    Atom protocols = Intern("WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window, &protocols, 1);
    return window;
  }

  void MakeCover(unsigned long pixel, bool hide_pointer) {
    const int screen = DefaultScreen(display_);
    cover_ = MakeWindow(0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen),
                        pixel, "Form1", "_NET_WM_WINDOW_TYPE_NORMAL");
    const long motif[5] = {2, 0, 0, 0, 0};  // decorations flag set, no decorations
    SetAtoms(cover_, "_MOTIF_WM_HINTS", Intern("_MOTIF_WM_HINTS"), motif, 5);
    // The window manager reads the initial state from this property when the window is mapped, so
    // it must be set before XMapWindow.
    const long above = static_cast<long>(Intern("_NET_WM_STATE_ABOVE"));
    SetAtoms(cover_, "_NET_WM_STATE", XA_ATOM, &above, 1);
    if (hide_pointer) HidePointer(cover_);
    XMapWindow(display_, cover_);
  }

  // Runs until `dialog` (when not 0) is dismissed with Return or the program is asked to
  // end; returns false when it should end.
  bool Run(Window dialog) {
    while (terminate_requested == 0) {
      // XPending also flushes the output buffer when the queue is empty, so requests such as the
      // earlier XMapWindow go out before the wait below.
      while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (IsDeleteRequest(event)) return false;
        if (dialog != 0 && event.type == KeyPress && event.xkey.window == dialog &&
            XLookupKeysym(&event.xkey, 0) == XK_Return) {
          XDestroyWindow(display_, dialog);
          // Sends the destroy request now; otherwise it would stay in the buffer until a later
          // call flushed it.
          XFlush(display_);
          return true;
        }
      }
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      // The 100 ms bound matters when SIGTERM arrives just after the loop's test: the flag is then
      // seen at the next pass even if no X event comes.
      poll(&connection, 1, 100);
    }
    return false;
  }

  unsigned long Pixel(unsigned short grey) {
    XColor colour{};
    // Stretches 8 bits to the 16 that XColor uses: 255 * 257 = 65535, and 128 * 257 = 32896.
    colour.red = colour.green = colour.blue = static_cast<unsigned short>(grey * 257);
    XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &colour);
    return colour.pixel;
  }

 private:
  Window Root() const { return DefaultRootWindow(display_); }
  Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  void SetAtoms(Window window, const char* property, Atom type, const long* values, int count) {
    XChangeProperty(display_, window, Intern(property), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
  }

  void HidePointer(Window window) {
    // A single zero bit serves as both shape and mask; a zero in the mask leaves the pixel
    // undrawn, so the cursor is invisible.
    char empty = 0;
    const Pixmap blank = XCreateBitmapFromData(display_, window, &empty, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
    XDefineCursor(display_, window, cursor);
    XFreePixmap(display_, blank);
  }

  bool IsDeleteRequest(const XEvent& event) {
    return event.type == ClientMessage && event.xclient.message_type == Intern("WM_PROTOCOLS") &&
           static_cast<Atom>(event.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW");
  }

  Display* display_;
  Window cover_ = 0;
};

}  // namespace

int main() {
  // Installed before anything else, so a SIGTERM during start-up still ends through Run with
  // status 0.
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigaction(SIGTERM, &action, nullptr);

  auto settings = ReadSettings();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  FakeApp app(display);
  if (settings["Dialog"] == "1") {
    const Window dialog =
        app.MakeWindow(200, 200, 300, 120, app.Pixel(128), "エラー", "_NET_WM_WINDOW_TYPE_DIALOG");
    XMapWindow(display, dialog);
    if (!app.Run(dialog)) {
      XCloseDisplay(display);
      return 0;
    }
  }
  const std::map<std::string, unsigned short> greys{{"0", 0}, {"1", 255}, {"2", 192}};
  // "2" gives 192; a missing or unknown value falls back to 0, black.
  const auto grey = greys.find(settings["Color"]);
  app.MakeCover(app.Pixel(grey == greys.end() ? 0 : grey->second), settings["Protect"] == "mouse");
  app.Run(0);
  XCloseDisplay(display);
  return 0;
}

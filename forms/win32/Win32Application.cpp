// The application object on Windows: common controls, OLE for the file dialog, the icon
// every window shows, the message loop and the system metrics.
#include <cstring>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/components/Backend.h"
#include "forms/win32/Win32Backend.h"
#include "forms/win32/Win32MessageLoop.h"

namespace forms {
namespace win32 {
namespace {

IconHandle icon;
bool oleInitialized = false;
std::exception_ptr pendingException;

// The icon from the library's 0xAARRGGBB pixels: a colour bitmap with alpha and an all-zero
// mask, which the system ignores where the colour bitmap has alpha.
IconHandle MakeIcon(const Raster& raster) {
  if (raster.Empty()) return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = raster.width;
  header.bV5Height = -raster.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const HDC screen = ::GetDC(nullptr);
  BitmapHandle color(::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                        DIB_RGB_COLORS, &bits, nullptr, 0));
  ::ReleaseDC(nullptr, screen);
  if (!color || !bits) return nullptr;
  std::vector<std::uint32_t> pixels(raster.pixels.begin(), raster.pixels.end());
  if (!raster.hasAlpha) {
    for (auto& pixel : pixels) pixel |= 0xFF000000;
  }
  std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));
  BitmapHandle mask(::CreateBitmap(raster.width, raster.height, 1, 1, nullptr));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.get();
  info.hbmMask = mask.get();
  return IconHandle(::CreateIconIndirect(&info));
}

BOOL CALLBACK ApplyIcon(HWND hwnd, LPARAM) {
  if (!TargetOf(hwnd)) return TRUE;
  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.get()));
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.get()));
  return TRUE;
}

bool DeliverKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  return PreviewFormKey(message);
}

// The per-monitor density functions of Windows 10 (1607 and later), looked up when first
// used: older systems have one density for every monitor, which the screen's DC tells.
template <class Function>
Function User32Function(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  const FARPROC found = user32 ? ::GetProcAddress(user32, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

int SystemDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  const UINT dpi = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

RECT WindowRectAround(RECT client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  if (!adjustForDpi || !adjustForDpi(&client, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    ::AdjustWindowRectEx(&client, style, FALSE, exStyle);
  }
  return client;
}

HINSTANCE ModuleInstance() { return ::GetModuleHandleW(nullptr); }

HICON ApplicationIcon(bool) { return icon.get(); }

void KeepPendingException(std::exception_ptr error) {
  if (!pendingException) pendingException = error;
  ::PostQuitMessage(0);
}

void RaisePendingException() {
  if (!pendingException) return;
  std::exception_ptr error = pendingException;
  pendingException = nullptr;
  std::rethrow_exception(error);
}

}  // namespace win32

// Windows ends a program through its windows' messages (the session's end), which only the
// message loop receives: there is nothing to watch before it.
void backend::WatchEndRequests() {}

// Windows has one display: there is nothing to choose.
void backend::ChooseDisplay() {}

void backend::InitializeApplication(const std::string& title) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
  // The file dialog's shell views want OLE on the thread that shows it.
  if (!win32::oleInitialized) win32::oleInitialized = SUCCEEDED(::OleInitialize(nullptr));
  SetApplicationTitle(title);
}

void backend::FinalizeApplication() {
  win32::icon.reset();
  if (win32::oleInitialized) ::OleUninitialize();
  win32::oleInitialized = false;
}

// The title reaches the system through the main form's window text.
void backend::SetApplicationTitle(const std::string&) {}

// The version reaches the system through the exe's version resource.
void backend::SetApplicationVersion(const std::string&) {}

void backend::SetApplicationIcon(const Raster& raster) {
  win32::IconHandle made = win32::MakeIcon(raster);
  if (!made) throw EInvalidGraphic("the application icon cannot be made");
  // Windows that exist keep the old icon until they have the new one.
  std::swap(win32::icon, made);
  ::EnumThreadWindows(::GetCurrentThreadId(), win32::ApplyIcon, 0);
}

void backend::RunMessageLoop() {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (win32::DeliverKey(message)) continue;
    if (const HWND dialog = win32::DialogNavigationWindow(message);
        dialog && ::IsDialogMessageW(dialog, &message)) {
      win32::RaisePendingException();
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    win32::RaisePendingException();
  }
  win32::RaisePendingException();
}

void backend::QuitMessageLoop() { ::PostQuitMessage(0); }

int backend::SystemMetric(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
      return ::GetSystemMetrics(index);
    default:
      return 0;
  }
}

// The primary monitor is the one whose top-left corner is the desktop's origin.
TRect backend::PrimaryMonitor() {
  return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// The manifest declares the program aware of each monitor's density: window bounds are device
// pixels, and the forms scale themselves (see TForm::ScaleForPPI).
double backend::DevicePixelRatio() { return 1.0; }

// A form starts at the density its dialogs are centred on, the primary screen's; its window,
// once made, tells the density of the monitor it is really on.
int backend::ScreenPixelsPerInch() { return win32::SystemDpi(); }

}  // namespace forms

// A probe of Wine's pointer input, independent of the form library: a full-screen top-most
// window and a window it owns, each writing every pointer move and leave it receives to the
// file named on the command line. The owned window is shown by the key O over the cover, or by
// the only item of the cover's pop-up menu (right click). Esc hides the owned window, then
// ends the probe.
#include <windows.h>

#include <cstdio>

namespace {

FILE* out = nullptr;
HWND cover = nullptr;
HWND owned = nullptr;

void Log(const char* format, auto... values) {
  std::fprintf(out, format, values...);
  std::fflush(out);
}

void ShowOwned() {
  ::ShowWindow(owned, SW_SHOW);
  ::SetForegroundWindow(owned);
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* name = hwnd == cover ? "cover" : "owned";
  switch (message) {
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
      ::TrackMouseEvent(&track);
      Log("%s: move to %d,%d\n", name, static_cast<short>(LOWORD(lParam)),
          static_cast<short>(HIWORD(lParam)));
      return 0;
    }
    case WM_MOUSELEAVE:
      Log("%s: leave\n", name);
      return 0;
    case WM_RBUTTONUP: {
      if (hwnd != cover) break;
      HMENU menu = ::CreatePopupMenu();
      ::AppendMenuW(menu, MF_STRING, 1, L"&Open");
      POINT at{};
      ::GetCursorPos(&at);
      ::SetForegroundWindow(hwnd);
      const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                          at.x, at.y, 0, hwnd, nullptr);
      ::DestroyMenu(menu);
      Log("menu closed, item %d\n", chosen);
      if (chosen == 1) ShowOwned();
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == 'O' && hwnd == cover) {
        Log("owned window shown by a key\n");
        ShowOwned();
      } else if (wParam == VK_ESCAPE) {
        if (hwnd == owned) {
          ::ShowWindow(owned, SW_HIDE);
        } else {
          ::PostQuitMessage(0);
        }
      }
      return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  out = _wfopen(commandLine, L"a");
  if (!out) return 1;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"probe";
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  ::RegisterClassW(&windowClass);
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  cover = ::CreateWindowExW(WS_EX_TOPMOST, L"probe", L"cover", WS_POPUP, 0, 0, width, height,
                            nullptr, nullptr, instance, nullptr);
  owned =
      ::CreateWindowExW(0, L"probe", L"owned", WS_POPUP | WS_CAPTION | WS_SYSMENU, width / 2 - 200,
                        height / 2 - 150, 400, 300, cover, nullptr, instance, nullptr);
  ::ShowWindow(cover, SW_SHOW);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

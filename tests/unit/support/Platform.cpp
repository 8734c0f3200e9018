// Test helper: Wine is told apart from Windows by the function its ntdll alone exports.
#include "support/Platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace forms::test {

bool RunningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace forms::test

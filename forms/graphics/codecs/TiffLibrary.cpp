#include "forms/graphics/codecs/TiffLibrary.h"

#include <dlfcn.h>

namespace forms {
namespace {

// Binds `function` to the library's symbol of that name; false when it is missing.
template <typename Function>
bool Bind(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const TiffLibrary* Load() {
  // The soname of the libtiff the build compiled against (its header declares the functions
  // bound here); the library stays loaded until the process ends.
  void* library = ::dlopen(ORVANTA_TIFF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static TiffLibrary tiff;
  // Each member is named after its function without the "TIFF" prefix.
#define ORVANTA_BIND_TIFF(member) Bind(library, tiff.member, "TIFF" #member)
  const bool complete =
      ORVANTA_BIND_TIFF(SetErrorHandler) && ORVANTA_BIND_TIFF(SetWarningHandler) &&
      ORVANTA_BIND_TIFF(OpenOptionsAlloc) && ORVANTA_BIND_TIFF(OpenOptionsFree) &&
      ORVANTA_BIND_TIFF(OpenOptionsSetMaxSingleMemAlloc) &&
      ORVANTA_BIND_TIFF(OpenOptionsSetErrorHandlerExtR) &&
      ORVANTA_BIND_TIFF(OpenOptionsSetWarningHandlerExtR) && ORVANTA_BIND_TIFF(ClientOpenExt) &&
      ORVANTA_BIND_TIFF(Close) && ORVANTA_BIND_TIFF(GetField) && ORVANTA_BIND_TIFF(RGBAImageOK) &&
      ORVANTA_BIND_TIFF(RGBAImageBegin) && ORVANTA_BIND_TIFF(RGBAImageGet) &&
      ORVANTA_BIND_TIFF(RGBAImageEnd) && ORVANTA_BIND_TIFF(IsTiled) &&
      ORVANTA_BIND_TIFF(ScanlineSize64) && ORVANTA_BIND_TIFF(ReadScanline);
#undef ORVANTA_BIND_TIFF
  if (!complete) return nullptr;
  // Per-file handlers catch nearly everything; a few messages are issued before a file exists
  // or through the old global interface, and those must not reach stderr either.
  tiff.SetErrorHandler(nullptr);
  tiff.SetWarningHandler(nullptr);
  return &tiff;
}

}  // namespace

const TiffLibrary* Tiff() {
  static const TiffLibrary* const tiff = Load();
  return tiff;
}

}  // namespace forms

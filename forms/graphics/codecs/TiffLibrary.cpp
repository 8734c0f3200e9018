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
  const bool complete =
      Bind(library, tiff.SetErrorHandler, "TIFFSetErrorHandler") &&
      Bind(library, tiff.SetWarningHandler, "TIFFSetWarningHandler") &&
      Bind(library, tiff.OpenOptionsAlloc, "TIFFOpenOptionsAlloc") &&
      Bind(library, tiff.OpenOptionsFree, "TIFFOpenOptionsFree") &&
      Bind(library, tiff.OpenOptionsSetMaxSingleMemAlloc, "TIFFOpenOptionsSetMaxSingleMemAlloc") &&
      Bind(library, tiff.OpenOptionsSetErrorHandlerExtR, "TIFFOpenOptionsSetErrorHandlerExtR") &&
      Bind(library, tiff.OpenOptionsSetWarningHandlerExtR,
           "TIFFOpenOptionsSetWarningHandlerExtR") &&
      Bind(library, tiff.ClientOpenExt, "TIFFClientOpenExt") &&
      Bind(library, tiff.Close, "TIFFClose") && Bind(library, tiff.GetField, "TIFFGetField") &&
      Bind(library, tiff.RGBAImageOK, "TIFFRGBAImageOK") &&
      Bind(library, tiff.ReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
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

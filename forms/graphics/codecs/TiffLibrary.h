// libtiff, loaded the first time a TIFF file is read. Linking it would load it, and the
// libraries it needs (WebP, LERC, JBIG, zstd, ...), on every start of the program, which
// costs a few milliseconds before the cover shows, for a format few covers use.
#pragma once

#include <tiffio.h>

namespace forms {

// The libtiff functions the TIFF decoder calls.
struct TiffLibrary {
  decltype(&::TIFFSetErrorHandler) SetErrorHandler;
  decltype(&::TIFFSetWarningHandler) SetWarningHandler;
  decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&::TIFFClientOpenExt) ClientOpenExt;
  decltype(&::TIFFClose) Close;
  decltype(&::TIFFGetField) GetField;
  decltype(&::TIFFRGBAImageOK) RGBAImageOK;
  decltype(&::TIFFRGBAImageBegin) RGBAImageBegin;
  decltype(&::TIFFRGBAImageGet) RGBAImageGet;
  decltype(&::TIFFRGBAImageEnd) RGBAImageEnd;
  decltype(&::TIFFIsTiled) IsTiled;
  decltype(&::TIFFScanlineSize64) ScanlineSize64;
  decltype(&::TIFFReadScanline) ReadScanline;
};

// The library, loaded once for the process (and its global message handlers silenced); null
// when it cannot be loaded or lacks one of the functions.
const TiffLibrary* Tiff();

}  // namespace forms

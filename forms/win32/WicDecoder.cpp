// TIFF files, and PNG images inside icons, through the system's imaging component (WIC).
#include <wincodec.h>
#include <windows.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/PngDecoder.h"
#include "forms/graphics/codecs/PngLayout.h"
#include "forms/graphics/codecs/TiffDecoder.h"
#include "forms/graphics/codecs/TiffLayout.h"

namespace forms {
namespace {

// Owns one COM interface pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }
  T* operator->() const { return pointer_; }
  T* Get() const { return pointer_; }
  T** Out() { return &pointer_; }
  void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  T* pointer_ = nullptr;
};

// COM for the calling thread, for as long as a decode runs. A thread that already has
// COM in another apartment model keeps it; either works for the imaging component.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }

 private:
  HRESULT result_;
};

[[noreturn]] void Fail(const char* format, const char* what, HRESULT result) {
  char message[160];
  std::snprintf(message, sizeof message, "%s: %s (0x%08lX)", format, what,
                static_cast<unsigned long>(result));
  throw EInvalidGraphic(message);
}

void Check(HRESULT result, const char* format, const char* what) {
  if (FAILED(result)) Fail(format, what, result);
}

// The raster as a viewer shows it, from rows stored per TIFF orientation `orientation`:
// 2-4 mirror or turn it, 5-8 also swap its rows and columns.
Raster TurnUpright(Raster stored, int orientation) {
  if (orientation == 1) return stored;
  const bool swap = orientation >= 5;
  Raster upright =
      MakeRaster(swap ? stored.height : stored.width, swap ? stored.width : stored.height);
  upright.hasAlpha = stored.hasAlpha;
  const int w = upright.width;
  const int h = upright.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sx = x, sy = y;  // where pixel (x, y) of the upright picture is stored
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = w - 1 - x;
          break;
        case 7:
          sx = h - 1 - y;
          sy = w - 1 - x;
          break;
        case 8:
          sx = h - 1 - y;
          sy = x;
          break;
      }
      upright.At(x, y) = stored.At(sx, sy);
    }
  }
  return upright;
}

// Whether the frame's own pixel format carries transparency.
bool HasTransparency(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame) {
  WICPixelFormatGUID format{};
  if (FAILED(frame.GetPixelFormat(&format))) return false;
  ComPtr<IWICComponentInfo> info;
  if (FAILED(factory.CreateComponentInfo(format, info.Out()))) return false;
  ComPtr<IWICPixelFormatInfo2> pixelInfo;
  if (FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, pixelInfo.OutVoid()))) return false;
  BOOL transparent = FALSE;
  return SUCCEEDED(pixelInfo->SupportsTransparency(&transparent)) && transparent;
}

// Decodes the first frame of `file` with the decoder for `container`. With a `cover`, a frame
// larger than ShrunkSize is scaled down to it by the component (averaging) while it decodes;
// `swapped`: the frame is turned a quarter after decoding, so its sides swap against the
// cover. Sets `stored` to the frame's own size.
Raster Decode(std::span<const std::uint8_t> file, const GUID& container, const char* format,
              Size cover = {}, bool swapped = false, Size* stored = nullptr) {
  if (file.empty()) throw EInvalidGraphic(std::string(format) + ": no data");
  if (file.size() > UINT_MAX) throw EInvalidGraphic(std::string(format) + ": file too large");
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  Check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, factory.OutVoid()),
        format, "the imaging component is not available");
  ComPtr<IWICStream> stream;
  Check(factory->CreateStream(stream.Out()), format, "no stream");
  // The stream only reads: the imaging component's signature lacks const.
  Check(
      stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())),
      format, "no stream");
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoder(container, nullptr, decoder.Out()), format, "no decoder");
  Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand), format,
        "not a valid file");
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), format, "no image in the file");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), format, "no image size");
  if (width > INT_MAX || height > INT_MAX) CheckRasterSize(INT64_MAX, 1);
  CheckRasterSize(width, height);
  if (stored) *stored = {static_cast<int>(width), static_cast<int>(height)};

  ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.Out()), format, "no converter");
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom),
        format, "unsupported pixel format");
  IWICBitmapSource* pixels = converter.Get();
  ComPtr<IWICBitmapScaler> scaler;
  const Size frameSize{static_cast<int>(width), static_cast<int>(height)};
  const Size shown =
      ShrunkSize(swapped ? Size{frameSize.height, frameSize.width} : frameSize, cover);
  const Size size = swapped ? Size{shown.height, shown.width} : shown;
  if (size.width > 0 && size.height > 0 &&
      (static_cast<UINT>(size.width) < width || static_cast<UINT>(size.height) < height)) {
    width = static_cast<UINT>(size.width);
    height = static_cast<UINT>(size.height);
    Check(factory->CreateBitmapScaler(scaler.Out()), format, "no scaler");
    Check(scaler->Initialize(converter.Get(), width, height, WICBitmapInterpolationModeFant),
          format, "cannot scale the picture");
    pixels = scaler.Get();
  }
  Raster raster = MakeRaster(static_cast<int>(width), static_cast<int>(height));
  const UINT stride = width * 4;
  Check(pixels->CopyPixels(nullptr, stride,
                           static_cast<UINT>(raster.pixels.size() * sizeof(std::uint32_t)),
                           reinterpret_cast<BYTE*>(raster.pixels.data())),
        format, "corrupt image data");
  raster.hasAlpha = HasTransparency(*factory.Get(), *frame.Get());
  if (!raster.hasAlpha) {
    for (std::uint32_t& pixel : raster.pixels) pixel |= 0xFF000000u;
  }
  return raster;
}

}  // namespace

// The file's structure is checked first: the pixel limit applies before the component
// allocates anything, and the component is never handed a directory that points outside
// the file (Wine's reads past its buffers on such files). The orientation comes from that
// walk too: Wine's metadata reader crashes on some damaged directories.
Raster DecodeTiff(std::span<const std::uint8_t> file) {
  const TiffLayout layout = CheckTiffLayout(file);
  return TurnUpright(Decode(file, GUID_ContainerFormatTiff, "TIFF"), layout.orientation);
}

// The component reads the file from memory: the file is read whole here, and the picture is
// scaled by the component while it is decoded.
ShrunkPicture DecodeTiff(ByteSource& source, Size cover) {
  std::vector<std::uint8_t> file(static_cast<std::size_t>(source.Size()));
  if (source.CopyTo(0, file) != file.size()) {
    throw EReadError("the picture file has shrunk while it was being read");
  }
  const TiffLayout layout = CheckTiffLayout(file);
  const bool swap = layout.orientation >= 5;
  Size stored;
  Raster raster = Decode(file, GUID_ContainerFormatTiff, "TIFF", cover, swap, &stored);
  return {TurnUpright(std::move(raster), layout.orientation),
          swap ? Size{stored.height, stored.width} : stored};
}

// The component decodes the picture in one call, before anything can be shown of it.
std::unique_ptr<PendingRows> StartTiff(std::unique_ptr<ByteSource> file, Size cover) {
  return AlreadyDecoded(DecodeTiff(*file, cover));
}

Raster DecodePng(std::span<const std::uint8_t> file) {
  CheckPngLayout(file);
  return Decode(file, GUID_ContainerFormatPng, "PNG");
}

ShrunkPicture DecodePng(std::span<const std::uint8_t> file, Size cover) {
  CheckPngLayout(file);
  Size stored;
  Raster raster = Decode(file, GUID_ContainerFormatPng, "PNG", cover, false, &stored);
  return {std::move(raster), stored};
}

}  // namespace forms

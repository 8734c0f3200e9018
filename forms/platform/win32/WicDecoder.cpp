// TIFF files, and PNG images inside icons, through the system's imaging component (WIC).
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/ByteSource.h"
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

// A file read through a window, as the imaging component reads a stream: it takes the bytes it
// needs as it decodes instead of a copy of the whole file. Read-only; a read that fails or
// finds the file shorter than it was opened at is a read fault.
class FileStream final : public IStream {
 public:
  explicit FileStream(ByteSource& file) : file_(file) {}
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id != IID_IUnknown && id != IID_ISequentialStream && id != IID_IStream) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    std::size_t copied = 0;
    try {
      auto* bytes = static_cast<std::uint8_t*>(out);
      if (count <= kThroughWindow) {  // small reads (directories, short strips) share the window
        const auto window = file_.BytesUpTo(position_, count);
        std::copy(window.begin(), window.end(), bytes);
        copied = window.size();
      } else {
        copied = file_.CopyTo(position_, std::span(bytes, count));
      }
    } catch (const std::exception&) {
      return STG_E_READFAULT;
    }
    if (copied < count && position_ + copied < file_.Size()) return STG_E_READFAULT;  // shrunk
    position_ += copied;
    if (read) *read = static_cast<ULONG>(copied);
    return copied < count ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<std::int64_t>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<std::int64_t>(file_.Size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // The file is at most kMaxPictureFileBytes: no sum of a sane move and a base overflows.
    if (move.QuadPart < -base || move.QuadPart > (std::int64_t{1} << 62)) {
      return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<std::uint64_t>(base + move.QuadPart);
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = file_.Size();
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~FileStream() = default;  // Release deletes it

  static constexpr ULONG kThroughWindow = 64 * 1024;
  ByteSource& file_;
  std::uint64_t position_ = 0;
  std::atomic<ULONG> references_{1};
};

void CreateFactory(ComPtr<IWICImagingFactory>& factory, const char* format) {
  Check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, factory.OutVoid()),
        format, "the imaging component is not available");
}

Raster Decode(IWICImagingFactory* factory, IStream* stream, const GUID& container,
              const char* format, Size cover, bool swapped, Size* stored);

// Decodes the first frame of `file` with the decoder for `container`; see the stream's Decode.
Raster Decode(std::span<const std::uint8_t> file, const GUID& container, const char* format,
              Size cover = {}, bool swapped = false, Size* stored = nullptr) {
  if (file.empty()) throw EInvalidGraphic(std::string(format) + ": no data");
  if (file.size() > UINT_MAX) throw EInvalidGraphic(std::string(format) + ": file too large");
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  CreateFactory(factory, format);
  ComPtr<IWICStream> stream;
  Check(factory->CreateStream(stream.Out()), format, "no stream");
  // The stream only reads: the imaging component's signature lacks const.
  Check(
      stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())),
      format, "no stream");
  return Decode(factory.Get(), stream.Get(), container, format, cover, swapped, stored);
}

// The first frame of the file `stream` reads, opened with the decoder for `container` and
// converted to 32-bit BGRA: nothing of its pixels is decoded yet, but a file the component
// refuses (its structure, its size, its pixel format) has been refused.
struct OpenedFrame {
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  Size size;
};

void OpenFrame(IWICImagingFactory* factory, IStream* stream, const GUID& container,
               const char* format, OpenedFrame& opened) {
  Check(factory->CreateDecoder(container, nullptr, opened.decoder.Out()), format, "no decoder");
  Check(opened.decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), format,
        "not a valid file");
  Check(opened.decoder->GetFrame(0, opened.frame.Out()), format, "no image in the file");
  UINT width = 0, height = 0;
  Check(opened.frame->GetSize(&width, &height), format, "no image size");
  if (width > INT_MAX || height > INT_MAX) CheckRasterSize(INT64_MAX, 1);
  CheckRasterSize(width, height);
  opened.size = {static_cast<int>(width), static_cast<int>(height)};
  Check(factory->CreateFormatConverter(opened.converter.Out()), format, "no converter");
  Check(opened.converter->Initialize(opened.frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom),
        format, "unsupported pixel format");
}

// Decodes the first frame of the file `stream` reads with the decoder for `container`. With a
// `cover`, a frame larger than ShrunkSize is scaled down to it by the component (averaging)
// while it decodes; `swapped`: the frame is turned a quarter after decoding, so its sides swap
// against the cover. Sets `stored` to the frame's own size.
Raster Decode(IWICImagingFactory* factory, IStream* stream, const GUID& container,
              const char* format, Size cover, bool swapped, Size* stored) {
  OpenedFrame opened;
  OpenFrame(factory, stream, container, format, opened);
  if (stored) *stored = opened.size;
  UINT width = static_cast<UINT>(opened.size.width);
  UINT height = static_cast<UINT>(opened.size.height);
  IWICBitmapSource* pixels = opened.converter.Get();
  ComPtr<IWICBitmapScaler> scaler;
  const Size frameSize = opened.size;
  const Size shown =
      ShrunkSize(swapped ? Size{frameSize.height, frameSize.width} : frameSize, cover);
  const Size size = swapped ? Size{shown.height, shown.width} : shown;
  if (size.width > 0 && size.height > 0 &&
      (static_cast<UINT>(size.width) < width || static_cast<UINT>(size.height) < height)) {
    width = static_cast<UINT>(size.width);
    height = static_cast<UINT>(size.height);
    Check(factory->CreateBitmapScaler(scaler.Out()), format, "no scaler");
    Check(scaler->Initialize(opened.converter.Get(), width, height, WICBitmapInterpolationModeFant),
          format, "cannot scale the picture");
    pixels = scaler.Get();
  }
  Raster raster = MakeRaster(static_cast<int>(width), static_cast<int>(height));
  const UINT stride = width * 4;
  Check(pixels->CopyPixels(nullptr, stride,
                           static_cast<UINT>(raster.pixels.size() * sizeof(std::uint32_t)),
                           reinterpret_cast<BYTE*>(raster.pixels.data())),
        format, "corrupt image data");
  raster.hasAlpha = HasTransparency(*factory, *opened.frame.Get());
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

namespace {

// The imaging component on the calling thread, reading `file` through a stream over its window.
struct ComponentOnFile {
  explicit ComponentOnFile(ByteSource& file) {
    CreateFactory(factory, "TIFF");
    *stream.Out() = new FileStream(file);
  }
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
};

// A stored size as the picture shows it: orientations 5-8 swap its sides.
Size UprightSize(Size stored, int orientation) {
  return orientation >= 5 ? Size{stored.height, stored.width} : stored;
}

// Decodes a file whose structure CheckTiffLayout has checked, scaling it while it is decoded.
ShrunkPicture DecodeCheckedTiff(ByteSource& file, const TiffLayout& layout, Size cover) {
  ComponentOnFile component(file);
  Size stored;
  Raster raster = Decode(component.factory.Get(), component.stream.Get(), GUID_ContainerFormatTiff,
                         "TIFF", cover, layout.orientation >= 5, &stored);
  return {TurnUpright(std::move(raster), layout.orientation),
          UprightSize(stored, layout.orientation)};
}

// Samples of a first strip small enough to decode where the load is made (a few milliseconds).
constexpr std::uint64_t kTopRowCheckSamples = std::uint64_t{4} << 20;

}  // namespace

ShrunkPicture DecodeTiff(ByteSource& file, Size cover) {
  return DecodeCheckedTiff(file, CheckTiffLayout(file), cover);
}

// The component decodes the picture in one call. Where the load is made, the file's structure
// is checked and the component opens the first frame, so that what it refuses before decoding
// any pixel (the file, the frame's size, its pixel format) is refused with the load; the call
// that decodes and scales the pixels is made by the first step on the helper thread.
std::unique_ptr<PendingRows> StartTiff(std::unique_ptr<ByteSource> file, Size cover) {
  const TiffLayout layout = CheckTiffLayout(*file);
  Size stored;
  bool transparent = false;
  {
    ComponentOnFile component(*file);
    OpenedFrame opened;
    OpenFrame(component.factory.Get(), component.stream.Get(), GUID_ContainerFormatTiff, "TIFF",
              opened);
    stored = opened.size;
    transparent = HasTransparency(*component.factory.Get(), *opened.frame.Get());
    // The component lacks some compressions only when it reads their pixels (Wine's has no
    // JPEG in TIFF): the top row is decoded here when its strip is small, so that such a file
    // brings the error box with the load. A large first strip is left to the helper thread.
    if (layout.topRowSamples != 0 && layout.topRowSamples <= kTopRowCheckSamples) {
      std::vector<BYTE> row(static_cast<std::size_t>(stored.width) * 4);
      const WICRect top{0, 0, stored.width, 1};
      Check(opened.converter->CopyPixels(&top, static_cast<UINT>(row.size()),
                                         static_cast<UINT>(row.size()), row.data()),
            "TIFF", "corrupt image data");
    }
  }
  std::shared_ptr<ByteSource> read = std::move(file);
  return DecodedLater(UprightSize(stored, layout.orientation), cover, transparent,
                      [read, layout, cover] { return DecodeCheckedTiff(*read, layout, cover); });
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

// The component decodes the picture in one call: the file's structure is checked here, the
// call made by the first step on the helper thread.
std::unique_ptr<PendingRows> StartPng(std::unique_ptr<ByteSource> file, Size cover) {
  const auto bytes = file->Bytes(0, file->Size());
  auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  const PngLayout layout = CheckPngLayout(*data);
  return DecodedLater(layout.size, cover, layout.transparent,
                      [data, cover] { return DecodePng(*data, cover); });
}

}  // namespace forms

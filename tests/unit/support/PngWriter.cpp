// Writers of PNG files for test fixtures, through libpng's simplified write API.
#include "support/PngWriter.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace forms::test {
namespace {

// Makes PNG bytes in two ways. WritePng unpacks a raster's 0xAARRGGBB pixels into RGB or RGBA
// samples and hands them to libpng to encode. The other two writers go through WriteChunks, which
// lays down the signature and chunks by hand, with lengths and checksums worked out here, so the
// image data can be bytes that libpng would not produce itself.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void AppendBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xFF);
}

void AppendChunk(std::vector<std::uint8_t>& out, const char* type,
                 const std::vector<std::uint8_t>& body) {
  AppendBig32(out, static_cast<std::uint32_t>(body.size()));
  // The checksum covers the type and the body but not the length, so the start is taken after the
  // length is written. For an empty IEND it runs over the four type bytes alone.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  AppendBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> WritePng(const forms::Raster& raster) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(raster.width);
  image.height = static_cast<png_uint_32>(raster.height);
  image.format = raster.hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> samples;
  for (std::uint32_t pixel : raster.pixels) {
    samples.push_back((pixel >> 16) & 0xFF);
    samples.push_back((pixel >> 8) & 0xFF);
    samples.push_back(pixel & 0xFF);
    if (raster.hasAlpha) samples.push_back(pixel >> 24);
  }
  // With a null buffer libpng only reports the size needed, and the second call then encodes into
  // a buffer of that size. The row stride of 0 means that rows are packed without gaps.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG size query failed: ") + image.message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("PNG write failed: ") + image.message);
  }
  out.resize(size);
  return out;
}

namespace {

// The signature, a header of an 8-bit picture of `colourType`, one IDAT chunk and the end.
std::vector<std::uint8_t> WriteChunks(std::uint32_t width, std::uint32_t height,
                                      std::uint8_t colourType,
                                      const std::vector<std::uint8_t>& imageData,
                                      bool interlaced = false) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  AppendBig32(header, width);
  AppendBig32(header, height);
  // With the two sizes these five bytes make up the 13 of IHDR: bit depth, colour type,
  // compression, filter and interlace method.
  header.insert(header.end(), {8, colourType, 0, 0, static_cast<std::uint8_t>(interlaced)});
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "IDAT", imageData);
  AppendChunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<std::uint8_t> WritePngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint8_t kRgba = 6;
  return WriteChunks(width, height, kRgba, {0x78, 0x9C});
}

std::vector<std::uint8_t> WritePngRgb(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& deflated,
                                      bool interlaced) {
  constexpr std::uint8_t kRgb = 2;
  return WriteChunks(width, height, kRgb, deflated, interlaced);
}

}  // namespace forms::test

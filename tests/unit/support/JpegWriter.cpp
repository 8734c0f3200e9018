// Test helper: makes JPEG files in memory with libjpeg's compressor.
#include "support/JpegWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

// jpeglib.h uses FILE and size_t without declaring them: it must come after <cstdio>.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace forms::test {
namespace {

// libjpeg's compressor state. As in the decoder, errors longjmp back into Compress(), whose
// frame and callees hold nothing with a destructor.
struct Compression {
  jpeg_compress_struct info;
  // `info` points at this, so both live in one object and go away together.
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  // Filled by ErrorExit before it jumps, read by WriteJpeg once Compress has returned false.
  char message[JMSG_LENGTH_MAX];
  // Must be null before jpeg_mem_dest, which then allocates the buffer itself and enlarges it as
  // needed.
  unsigned char* output;
  unsigned long outputSize;
};

// libjpeg's error_exit must not return. The text is formatted before the jump, while the error's
// details are still in `info`; client_data is the Compression that Compress stored there.
[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto& compression = *static_cast<Compression*>(info->client_data);
  (*info->err->format_message)(info, compression.message);
  std::longjmp(compression.jump, 1);
}

// Replaces libjpeg's default, which prints to stderr.
void OutputMessage(j_common_ptr) {}

using RowFiller = void (*)(const void* context, int y, JSAMPLE* row);

// `input` is what FillRow delivers, `stored` what the file holds, and `components` the samples per
// input pixel.
struct Layout {
  J_COLOR_SPACE input;
  J_COLOR_SPACE stored;
  int components;
};

// Where the two spaces differ, libjpeg converts while compressing, so FillRow never has to compute
// YCbCr or YCCK itself.
Layout LayoutOf(JpegColour colour) {
  switch (colour) {
    case JpegColour::kGrey:
      return {JCS_GRAYSCALE, JCS_GRAYSCALE, 1};
    case JpegColour::kYCbCr:
      return {JCS_RGB, JCS_YCbCr, 3};
    case JpegColour::kRgb:
      return {JCS_RGB, JCS_RGB, 3};
    case JpegColour::kCmyk:
      return {JCS_CMYK, JCS_CMYK, 4};
    case JpegColour::kYcck:
      return {JCS_CMYK, JCS_YCCK, 4};
  }
  // Reached only by a value outside the enum, which is treated like kYCbCr.
  return {JCS_RGB, JCS_YCbCr, 3};
}

// Subsampling is expressed through the full-resolution components: for k420 they get factors 2x2
// and the chroma 1x1, so chroma has half the samples each way. Must run after jpeg_set_colorspace,
// which sets the component count and resets the factors.
void SetSampling(jpeg_compress_struct& info, const JpegOptions& options) {
  const bool subsampled =
      options.colour == JpegColour::kYCbCr || options.colour == JpegColour::kYcck;
  const JpegSampling sampling = subsampled ? options.sampling : JpegSampling::k444;
  const int h = sampling == JpegSampling::k422 || sampling == JpegSampling::k420 ? 2 : 1;
  const int v = sampling == JpegSampling::k440 || sampling == JpegSampling::k420 ? 2 : 1;
  for (int i = 0; i < info.num_components; ++i) {
    // Luma and, in YCCK, black keep full resolution.
    const bool full = i == 0 || i == 3;
    info.comp_info[i].h_samp_factor = full ? h : 1;
    info.comp_info[i].v_samp_factor = full ? v : 1;
  }
}

// Returns false with c.message set if libjpeg reports an error. `row` must hold width times the
// layout's component count. Cleaning up `c` is left to the caller in both cases.
bool Compress(Compression& c, int width, int height, const JpegOptions& options, RowFiller fill,
              const void* context, JSAMPLE* row) {
  // The error manager and client_data are set before jpeg_create_compress, because creation can
  // already fail through them; it keeps both when it clears the rest.
  c.info.err = jpeg_std_error(&c.errors);
  c.errors.error_exit = ErrorExit;
  c.errors.output_message = OutputMessage;
  c.info.client_data = &c;
  // Must come before the first call that can fail: ErrorExit's longjmp lands here with 1, while
  // the first pass gets 0 and goes on.
  if (setjmp(c.jump)) return false;
  jpeg_create_compress(&c.info);
  jpeg_mem_dest(&c.info, &c.output, &c.outputSize);
  const Layout layout = LayoutOf(options.colour);
  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(height);
  c.info.input_components = layout.components;
  c.info.in_color_space = layout.input;
  // Needs in_color_space and overwrites the other settings, so the choices below have to follow
  // it.
  jpeg_set_defaults(&c.info);
  jpeg_set_colorspace(&c.info, layout.stored);
  // jpeg_set_colorspace turns the Adobe marker on for CMYK, so this override works only after it.
  if (options.colour == JpegColour::kCmyk) c.info.write_Adobe_marker = options.adobeMarker;
  SetSampling(c.info, options);
  jpeg_set_quality(&c.info, options.quality, TRUE);
  // The scan script is built from the component count and stored colour space, so both must be
  // final by now.
  if (options.progressive) jpeg_simple_progression(&c.info);
  c.info.arith_code = options.arithmetic;
  jpeg_start_compress(&c.info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which serves as both the loop counter and the y
  // passed to `fill`.
  while (c.info.next_scanline < c.info.image_height) {
    fill(context, static_cast<int>(c.info.next_scanline), row);
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  // Writes out what is still buffered and sets the final `output` and `outputSize`; before this
  // they don't describe a whole file.
  jpeg_finish_compress(&c.info);
  return true;
}

// Borrows pointers to WriteJpeg's arguments, so it is valid only during that call.
struct RowSource {
  int width;
  const PixelSource* pixel;
  const JpegOptions* options;
};

std::uint8_t Red(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 16); }
std::uint8_t Green(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb >> 8); }
std::uint8_t Blue(std::uint32_t rgb) { return static_cast<std::uint8_t>(rgb); }

// Takes the brightest channel out as black and scales the other inks to it. For 0x804000, top is
// 128, the inks are 0, 128 and 255, and black is 127; inverted they are 255, 127, 0 and 128.
void PutInks(std::uint32_t rgb, bool inverted, JSAMPLE* out) {
  const int top = std::max({Red(rgb), Green(rgb), Blue(rgb)});
  const int channels[3] = {Red(rgb), Green(rgb), Blue(rgb)};
  for (int i = 0; i < 3; ++i) {
    // Pure black has top 0: the test avoids dividing by zero and leaves black as the only ink.
    // Adding top / 2 rounds to nearest.
    const int ink = top == 0 ? 0 : ((top - channels[i]) * 255 + top / 2) / top;
    out[i] = static_cast<JSAMPLE>(inverted ? 255 - ink : ink);
  }
  out[3] = static_cast<JSAMPLE>(inverted ? top : 255 - top);
}

// Must write exactly as many samples per pixel as LayoutOf announces for the colour, or the row
// would shift.
void FillRow(const void* context, int y, JSAMPLE* row) {
  const auto& source = *static_cast<const RowSource*>(context);
  const JpegColour colour = source.options->colour;
  for (int x = 0; x < source.width; ++x) {
    const std::uint32_t rgb = (*source.pixel)(x, y);
    switch (colour) {
      case JpegColour::kGrey:
        *row++ = static_cast<JSAMPLE>((299 * Red(rgb) + 587 * Green(rgb) + 114 * Blue(rgb) + 500) /
                                      1000);
        break;
      case JpegColour::kYCbCr:
      case JpegColour::kRgb:
        *row++ = Red(rgb);
        *row++ = Green(rgb);
        *row++ = Blue(rgb);
        break;
      case JpegColour::kCmyk:
      case JpegColour::kYcck:
        // YCCK inks are inverted whatever adobeMarker says; the option counts only for kCmyk.
        PutInks(rgb, colour == JpegColour::kYcck || source.options->adobeMarker, row);
        row += 4;
        break;
    }
  }
}

struct CompressionDeleter {
  // Runs after success and after a throw alike, so a half-written buffer is freed too.
  void operator()(Compression* c) const {
    jpeg_destroy_compress(&c->info);
    std::free(c->output);  // jpeg_mem_dest's buffer comes from malloc
    std::default_delete<Compression>()(c);
  }
};

}  // namespace

std::vector<std::uint8_t> WriteJpeg(int width, int height, const PixelSource& pixel,
                                    const JpegOptions& options) {
  // make_unique zeroes the struct, which gives `output` the null that jpeg_mem_dest needs.
  // Ownership then moves to the deleter that also frees libjpeg's memory.
  std::unique_ptr<Compression, CompressionDeleter> c(std::make_unique<Compression>().release());
  // Allocated here because a longjmp out of Compress would skip the vector's destructor. Four
  // samples per pixel suit the widest layout.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(std::max(width, 1)) * 4);
  const RowSource source{width, &pixel, &options};
  if (!Compress(*c, width, height, options, FillRow, &source, row.data())) {
    throw std::runtime_error(std::string("JpegWriter: ") + c->message);
  }
  // Copies the bytes before the deleter frees the buffer.
  return {c->output, c->output + c->outputSize};
}

std::vector<std::uint8_t> WriteJpeg(const Raster& raster, const JpegOptions& options) {
  return WriteJpeg(
      raster.width, raster.height, [&](int x, int y) { return raster.At(x, y); }, options);
}

PixelSource Quadrants(int width, int height, std::uint32_t topLeft, std::uint32_t topRight,
                      std::uint32_t bottomLeft, std::uint32_t bottomRight) {
  return [=](int x, int y) {
    // At odd sizes the right and bottom parts get the extra pixel: width 5 splits into 2 and 3
    // columns.
    const bool right = x >= width / 2;
    if (y < height / 2) return right ? topRight : topLeft;
    return right ? bottomRight : bottomLeft;
  };
}

PixelSource PhotoLike(int width, int height) {
  // Captures by value, so the source may outlive this call; equal coordinates give equal pixels.
  return [=](int x, int y) {
    // Cheap integer hash for grain; sky-like gradient at the top, "ground" below a slanted
    // horizon, and a bright disc: smooth areas, edges and texture, as in a photo.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The low three bits give a grain from -4 to 3.
    const int grain = static_cast<int>(h & 7) - 4;
    const int gx = x * 255 / std::max(width, 1);
    const int gy = y * 255 / std::max(height, 1);
    int r, g, b;
    // The horizon drops one row every eight columns: at 800x600 it runs from row 250 at the left
    // to 349 at the right.
    if (y < height / 2 + (x - width / 2) / 8) {
      r = 60 + gy / 3;
      g = 110 + gy / 3;
      b = 200 + gx / 8;
    } else {
      r = 90 + gx / 4;
      g = 70 + gy / 3;
      // A checkerboard of 16-pixel squares, alternating 40 and 60.
      b = 40 + ((x / 16 + y / 16) % 2) * 20;
    }
    const int dx = x - width / 3, dy = y - height / 4, radius = std::max(width, height) / 10;
    // 64-bit products keep the squares from overflowing int on very large pictures.
    if (static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy <
        static_cast<long long>(radius) * radius) {
      r = g = 240;
      b = 200;
    }
    auto clamp = [grain](int v) {
      return static_cast<std::uint32_t>(std::clamp(v + grain, 0, 255));
    };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
  };
}

}  // namespace forms::test

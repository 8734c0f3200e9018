// The C-style layer around libjpeg's decompressor: every setjmp/longjmp lives here.
//
// libjpeg reports errors through error_exit, which must not return. It longjmps back into
// the step function that called libjpeg; those functions and the callbacks hold nothing
// with a destructor, so no C++ frame is skipped. The C++ caller turns `false` into an
// exception.
#include "forms/graphics/codecs/JpegSession.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "forms/graphics/codecs/ByteSource.h"

// After jpeglib.h (through JpegSession.h), which it builds on.
#include <jerror.h>

namespace forms::jpeg {
namespace {

Session& SessionOf(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) {
  Session& session = SessionOf(info);
  (*info->err->format_message)(info, session.message);
  std::longjmp(session.jump, 1);
}

// Warnings (corrupt data, a premature end) and trace messages are dropped: the picture is
// shown as far as it decodes, and the work stays bounded by the pixel, memory and scan
// limits, not by how many warnings the data provokes.
void EmitMessage(j_common_ptr, int) {}

void OutputMessage(j_common_ptr) {}

void Fail(Session& session, const char* message) {
  std::snprintf(session.message, sizeof session.message, "%s", message);
}

[[noreturn]] void Abort(Session& session, const char* message) {
  Fail(session, message);
  std::longjmp(session.jump, 1);
}

unsigned long long Blocks(const jpeg_component_info& component) {
  return static_cast<unsigned long long>(component.width_in_blocks) * component.height_in_blocks;
}

// Called before each step of input; a new scan's header has been read by then, so every
// scan is counted before its data is decoded.
void MonitorProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  Session& session = SessionOf(common);
  const jpeg_decompress_struct& info = session.info;
  if (info.input_scan_number == session.scanSeen) return;
  session.scanSeen = info.input_scan_number;
  if (info.input_scan_number > kMaxScans) Abort(session, "the file has too many scans");
  if (session.blockBudget == 0) {
    for (int i = 0; i < info.num_components; ++i) session.blockBudget += Blocks(info.comp_info[i]);
    session.blockBudget *= kMaxBlockPasses;
  }
  for (int i = 0; i < info.comps_in_scan; ++i) {
    session.blocksWalked += Blocks(*info.cur_comp_info[i]);
  }
  if (session.blocksWalked > session.blockBudget) {
    Abort(session, "the file has too many scans for its size");
  }
}

// libjpeg's input, read from the file through the session's buffer. A read that raises
// fails the decoding; the exception is gone before the longjmp leaves this frame.
boolean FillInput(j_decompress_ptr info) {
  Session& session = SessionOf(reinterpret_cast<j_common_ptr>(info));
  std::size_t count = 0;
  bool failed = false;
  try {
    count = session.file->CopyTo(session.fileOffset, session.inputBuffer);
  } catch (const std::exception& error) {
    Fail(session, error.what());
    failed = true;
  }
  if (failed) std::longjmp(session.jump, 1);
  if (count == 0) {
    if (session.fileOffset < session.file->Size()) {
      Abort(session, "the picture file has shrunk while it was being read");
    }
    // The file ends before its data does: as libjpeg's own sources do, warn and end the data
    // there, so what decoded is shown.
    WARNMS(info, JWRN_JPEG_EOF);
    session.inputBuffer[0] = 0xFF;
    session.inputBuffer[1] = JPEG_EOI;
    count = 2;
  } else {
    session.fileOffset += count;
  }
  session.input.next_input_byte = session.inputBuffer;
  session.input.bytes_in_buffer = count;
  return TRUE;
}

void InitInput(j_decompress_ptr) {}

void TermInput(j_decompress_ptr) {}

// Skipped bytes beyond the buffer (a large marker's contents) are never read.
void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  Session& session = SessionOf(reinterpret_cast<j_common_ptr>(info));
  const auto skip = static_cast<std::uint64_t>(count);
  if (skip <= session.input.bytes_in_buffer) {
    session.input.next_input_byte += skip;
    session.input.bytes_in_buffer -= static_cast<std::size_t>(skip);
    return;
  }
  session.fileOffset += skip - session.input.bytes_in_buffer;
  session.input.bytes_in_buffer = 0;
}

}  // namespace

bool Open(Session& session, ByteSource& file) {
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = ErrorExit;
  session.errors.emit_message = EmitMessage;
  session.errors.output_message = OutputMessage;
  session.progress.progress_monitor = MonitorProgress;
  session.info.client_data = &session;  // kept by jpeg_create_decompress
  if (setjmp(session.jump)) return false;
  jpeg_create_decompress(&session.info);
  session.info.mem->max_memory_to_use = kMaxMemory;
  KeepCoefficientsInLargeBuffers(session, kMaxMemory);
  session.info.progress = &session.progress;
  session.file = &file;
  session.fileOffset = 0;
  session.input.init_source = InitInput;
  session.input.fill_input_buffer = FillInput;
  session.input.skip_input_data = SkipInput;
  session.input.resync_to_restart = jpeg_resync_to_restart;
  session.input.term_source = TermInput;
  session.input.bytes_in_buffer = 0;
  session.input.next_input_byte = nullptr;
  session.info.src = &session.input;
  jpeg_read_header(&session.info, TRUE);
  return true;
}

bool CalcOutputSize(Session& session, unsigned numerator) {
  if (setjmp(session.jump)) return false;
  session.info.scale_num = numerator;
  session.info.scale_denom = 8;
  jpeg_calc_output_dimensions(&session.info);
  return true;
}

bool Start(Session& session, unsigned numerator, J_COLOR_SPACE space) {
  if (setjmp(session.jump)) return false;
  jpeg_decompress_struct& info = session.info;
  info.scale_num = numerator;
  info.scale_denom = 8;
  info.out_color_space = space;
  // In buffered-image mode libjpeg sets up and returns; the scans are read by ReadScans. (A
  // single-scan file is decoded row by row as it is read: it is not buffered, which would hold
  // its coefficients.)
  info.buffered_image = jpeg_has_multiple_scans(&info);
  jpeg_start_decompress(&info);
  return true;
}

bool ReadScans(Session& session) {
  if (setjmp(session.jump)) return false;
  jpeg_decompress_struct& info = session.info;
  if (!info.buffered_image) return true;
  // As jpeg_start_decompress reads them when not buffered, its progress monitor counting them.
  for (;;) {
    if (session.stopRequested.load(std::memory_order_relaxed)) {
      Abort(session, "the decoding was stopped");
    }
    MonitorProgress(reinterpret_cast<j_common_ptr>(&info));
    const int status = jpeg_consume_input(&info);
    if (status == JPEG_REACHED_EOI) break;
    // The source never suspends; a suspension would be a loop without end.
    if (status == JPEG_SUSPENDED) Abort(session, "libjpeg stopped reading the file");
  }
  // The output pass reads each array once, top to bottom, and gives back what it has read.
  session.coefficients.inputRead = true;
  jpeg_start_output(&info, info.input_scan_number);
  return true;
}

bool ReadRows(Session& session, std::uint8_t* pixels, std::size_t stride, unsigned endRow) {
  if (setjmp(session.jump)) return false;
  jpeg_decompress_struct& info = session.info;
  const unsigned firstRow = info.output_scanline;
  while (info.output_scanline < std::min(endRow, info.output_height)) {
    JSAMPROW row = pixels + stride * (info.output_scanline - firstRow);
    // The source never suspends; no progress would mean a loop without end.
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      Fail(session, "libjpeg stopped returning rows");
      return false;
    }
  }
  return true;
}

void Close(Session& session) {
  // Safe on a session whose creation failed or never ran: it frees only what exists.
  jpeg_destroy_decompress(&session.info);
}

}  // namespace forms::jpeg

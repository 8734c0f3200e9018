// The C-style layer around libjpeg's decompressor: every setjmp/longjmp lives here.
//
// libjpeg reports errors through error_exit, which must not return. It longjmps back into
// the step function that called libjpeg; those functions and the callbacks hold nothing
// with a destructor, so no C++ frame is skipped. The C++ caller turns `false` into an
// exception.
#include "forms/graphics/codecs/JpegSession.h"

#include <climits>
#include <cstdio>

namespace forms::jpeg {
namespace {

Session& SessionOf(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) {
  Session& session = SessionOf(info);
  (*info->err->format_message)(info, session.message);
  std::longjmp(session.jump, 1);
}

// Warnings (corrupt data, a premature end) are counted, not printed: the picture is shown
// as far as it decodes. The work stays bounded by the pixel limit and the scan limit.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) ++SessionOf(info).warnings;
}

void OutputMessage(j_common_ptr) {}

void MonitorProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
  if (decompressor->input_scan_number > kMaxScans) {
    Session& session = SessionOf(info);
    std::snprintf(session.message, sizeof session.message, "the file has more than %d scans",
                  kMaxScans);
    std::longjmp(session.jump, 1);
  }
}

void Fail(Session& session, const char* message) {
  std::snprintf(session.message, sizeof session.message, "%s", message);
}

}  // namespace

bool Open(Session& session, const std::uint8_t* data, std::size_t size) {
  if (size > ULONG_MAX) {
    Fail(session, "the file is too large");
    return false;
  }
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = ErrorExit;
  session.errors.emit_message = EmitMessage;
  session.errors.output_message = OutputMessage;
  session.progress.progress_monitor = MonitorProgress;
  session.info.client_data = &session;  // kept by jpeg_create_decompress
  if (setjmp(session.jump)) return false;
  jpeg_create_decompress(&session.info);
  session.info.mem->max_memory_to_use = kMaxMemory;
  session.info.progress = &session.progress;
  jpeg_mem_src(&session.info, data, static_cast<unsigned long>(size));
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
  session.info.scale_num = numerator;
  session.info.scale_denom = 8;
  session.info.out_color_space = space;
  jpeg_start_decompress(&session.info);
  return true;
}

bool ReadRows(Session& session, std::uint8_t* pixels, std::size_t stride) {
  if (setjmp(session.jump)) return false;
  jpeg_decompress_struct& info = session.info;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    // A memory source never suspends; no progress would mean a loop without end.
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

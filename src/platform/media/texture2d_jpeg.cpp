// jpeglib.h needs FILE and size_t first, jerror.h needs jpeglib.h's types.
// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/media/texture2d_decode.h"

namespace platform::texture_decode {
namespace {

// A progressive file may carry any number of scans, each a full pass over
// the image; real encoders use about ten.
constexpr int kMaxScans = 256;

// Everything the setjmp frame shares with libjpeg's callbacks lives here,
// outside that frame, so it is still valid after a longjmp.
struct JpegContext {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool truncated;
  char message[JMSG_LENGTH_MAX];
};

JpegContext* ContextOf(j_common_ptr info) { return reinterpret_cast<JpegContext*>(info->err); }

void OnError(j_common_ptr info) {
  JpegContext* context = ContextOf(info);
  (*info->err->format_message)(info, context->message);
  std::longjmp(context->jump, 1);
}

// Warnings are not printed. libjpeg pads a file that ends early with grey
// rows; that is a cut-off download, so it is remembered and refused.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) ContextOf(info)->truncated = true;
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    std::snprintf(ContextOf(info)->message, sizeof ContextOf(info)->message, "more than %d scans", kMaxScans);
    std::longjmp(ContextOf(info)->jump, 1);
  }
}

void Fail(JpegContext* context, const char* message) {
  std::snprintf(context->message, sizeof context->message, "%s", message);
}

// Plain C-style: only trivially destructible locals, and none changed after
// setjmp is read after a longjmp.
bool ReadJpeg(JpegContext* context, jpeg_decompress_struct* info, const std::uint8_t* data, std::size_t size,
              const Limits* limits, std::vector<std::uint8_t>* pixels) {
  info->err = jpeg_std_error(&context->manager);
  context->manager.error_exit = OnError;
  context->manager.emit_message = OnMessage;
  if (setjmp(context->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  context->progress.progress_monitor = OnProgress;
  info->progress = &context->progress;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  if (const char* reason = CheckSize(info->image_width, info->image_height, *limits)) {
    Fail(context, reason);
    jpeg_destroy_decompress(info);
    return false;
  }
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
    Fail(context, "CMYK images are not supported");
    jpeg_destroy_decompress(info);
    return false;
  }
  info->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(info);
  const std::size_t rowBytes = std::size_t{info->output_width} * 4;
  if (info->output_components != 4 || info->output_width != info->image_width ||
      info->output_height != info->image_height) {
    Fail(context, "unexpected JPEG output layout");
    jpeg_destroy_decompress(info);
    return false;
  }
  std::uint8_t* rows = AllocateRgba(pixels, info->output_width, info->output_height);
  if (!rows) {
    Fail(context, "out of memory for the image");
    jpeg_destroy_decompress(info);
    return false;
  }
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = rows + std::size_t{info->output_scanline} * rowBytes;
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      Fail(context, "JPEG data ends early");
      jpeg_destroy_decompress(info);
      return false;
    }
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  if (context->truncated) {
    Fail(context, "JPEG data ends early");
    return false;
  }
  return true;
}

}  // namespace

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const Limits& limits, Image* image, std::string* error) {
  JpegContext context{};
  jpeg_decompress_struct info{};
  std::vector<std::uint8_t> pixels;
  if (!ReadJpeg(&context, &info, data, size, &limits, &pixels)) {
    if (error) *error = std::string("JPEG: ") + context.message;
    return false;
  }
  image->width = static_cast<int>(info.image_width);
  image->height = static_cast<int>(info.image_height);
  image->rgba = std::move(pixels);
  return true;
}

}  // namespace platform::texture_decode

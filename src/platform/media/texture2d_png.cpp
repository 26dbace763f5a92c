#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/media/texture2d_decode.h"

namespace platform::texture_decode {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Everything the setjmp frame shares with libpng's callbacks lives here,
// outside that frame, so it is still valid after a longjmp.
struct PngContext {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
  char message[200];
};

void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
  if (length > context->size - context->offset) png_error(png, "PNG data ends early");
  std::memcpy(out, context->data + context->offset, length);
  context->offset += length;
}

void Fail(PngContext* context, const char* message) {
  std::snprintf(context->message, sizeof context->message, "%s", message);
}

// Plain C-style: only trivially destructible locals, and none changed after
// setjmp is read after a longjmp.
bool ReadPng(PngContext* context, const Limits* limits, std::vector<std::uint8_t>* pixels, png_uint_32* width,
             png_uint_32* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnError, OnWarning);
  if (!png) {
    Fail(context, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Fail(context, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const png_uint_32 side = static_cast<png_uint_32>(limits->maxSide);
  png_set_user_limits(png, side, side);
  png_set_read_fn(png, context, ReadFromMemory);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (const char* reason = CheckSize(*width, *height, *limits)) png_error(png, reason);

  const int colorType = png_get_color_type(png, info);
  png_set_scale_16(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = std::size_t{*width} * 4;
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected PNG row layout");

  std::uint8_t* rows = AllocateRgba(pixels, *width, *height);
  if (!rows) png_error(png, "out of memory for the image");
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < *height; ++y) png_read_row(png, rows + y * rowBytes, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct WriteContext {
  std::vector<std::uint8_t>* out;
  bool failed;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  try {
    context->out->insert(context->out->end(), data, data + length);
  } catch (...) {
    context->failed = true;
  }
  if (context->failed) png_error(png, "out of memory");
}

void Flush(png_structp) {}

bool WritePng(WriteContext* context, const std::uint8_t* rgba, png_uint_32 width, png_uint_32 height,
              PngContext* errors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, context, WriteToMemory, Flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, rgba + std::size_t{y} * width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool IsPng(const std::uint8_t* data, std::size_t size) {
  return data && size >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data);
}

bool DecodePng(const std::uint8_t* data, std::size_t size, const Limits& limits, Image* image, std::string* error) {
  PngContext context{data, size, 0, {}};
  std::vector<std::uint8_t> pixels;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadPng(&context, &limits, &pixels, &width, &height)) {
    if (error) *error = std::string("PNG: ") + context.message;
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgba = std::move(pixels);
  return true;
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgba, int width, int height) {
  std::vector<std::uint8_t> out;
  if (!rgba || width <= 0 || height <= 0) return out;
  WriteContext context{&out, false};
  PngContext errors{nullptr, 0, 0, {}};
  if (!WritePng(&context, rgba, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), &errors))
    out.clear();
  return out;
}

}  // namespace platform::texture_decode

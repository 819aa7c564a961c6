/*
 * Converts between PNG files and in-memory pictures of three kinds (indexed, grey, RGB, 8 bits per
 * sample) through libpng, carrying game data in private chunks: a game table, a bitmap rest, and a
 * check chunk holding the rest's length and CRC-32. Both directions send libpng's input, output
 * and errors through one PngState: the I/O callbacks read from a span or append to a vector, and
 * an error stores its message and longjmps back to the setjmp in encodePng or decodePng, which
 * destroy the libpng structures and then throw or return the message. Decoding drops a rest whose
 * check does not match and refuses indexed pixels past the palette.
 */
#include "images/png_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <memory>
#include <stdexcept>

#include "core/little_endian.h"

namespace zen::images {

namespace {

// The check chunk of a bitmap rest: its length and CRC-32.
std::vector<std::uint8_t> checkOf(const std::vector<std::uint8_t>& rest) {
  std::vector<std::uint8_t> check;
  core::putU32le(check, static_cast<std::uint32_t>(rest.size()));
  // Eight bytes in all: the length, then the CRC-32 started from zlib's initial value; both
  // little-endian.
  core::putU32le(check, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), rest.data(), static_cast<uInt>(rest.size()))));
  return check;
}

// libpng reports errors by longjmp to the setjmp of the calling function;
// everything that must survive the jump lives in this state, reached through
// a pointer, and the message is kept here instead of printed.
struct PngState {
  std::span<const std::uint8_t> input;
  std::size_t position = 0;
  std::vector<std::uint8_t>* output = nullptr;
  std::vector<png_bytep> rows;
  std::string error;
};

void onError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  // Only the first message is kept, so a later error raised while unwinding cannot hide the cause.
  if (state->error.empty()) state->error = message;
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors end a reading or writing.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep into, png_size_t count) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  // The position never passes the input's size, so the subtraction cannot wrap; a short input
  // raises an error that jumps back to the caller's setjmp.
  if (count > state->input.size() - state->position) png_error(png, "the file ends early");
  std::memcpy(into, state->input.data() + state->position, count);
  state->position += count;
}

void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  state->output->insert(state->output->end(), bytes, bytes + count);
}

// The output is a vector in memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// RGB takes three bytes a pixel; indexed and grey pictures take one.
std::size_t bytesPerPixel(PngKind kind) { return kind == PngKind::Rgb ? 3 : 1; }

}  // namespace

std::vector<std::uint8_t> encodePng(const PngPicture& picture) {
  // Example: an RGB picture 100 wide gives 300 bytes a row, so its pixels must be 300 × height
  // bytes.
  const std::size_t rowBytes = std::size_t{picture.width} * bytesPerPixel(picture.kind);
  if (picture.width == 0 || picture.height == 0 || picture.pixels.size() != rowBytes * picture.height)
    throw std::invalid_argument("the pixels do not match the picture's size");
  if (picture.kind == PngKind::Indexed && (picture.palette.empty() || picture.palette.size() > 256))
    throw std::invalid_argument("an indexed picture needs 1 to 256 colours");

  std::vector<std::uint8_t> out;
  PngState state;
  state.output = &out;
  // The state is the error pointer, so onError can store the message where the catch below reads
  // it.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  // A nonzero return from setjmp means an error jumped back; a missing info structure takes the
  // same cleanup path.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG writing failed: " + state.error);
  }
  png_set_write_fn(png, &state, writeBytes, flushNothing);
  // Speed over size: the files are for editing, not for shipping.
  png_set_compression_level(png, 1);
  const int colourType = picture.kind == PngKind::Indexed ? PNG_COLOR_TYPE_PALETTE
                         : picture.kind == PngKind::Grey  ? PNG_COLOR_TYPE_GRAY
                                                          : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, picture.width, picture.height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.kind != PngKind::Rgb) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Entries past the palette's size stay zero and are not passed to libpng.
  std::array<png_color, 256> table{};
  if (picture.kind == PngKind::Indexed) {
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
      table[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    png_set_PLTE(png, info, table.data(), static_cast<int>(picture.palette.size()));
  }
  std::array<png_unknown_chunk, 3> chunks{};
  int chunkCount = 0;
  // A check chunk is made only for a non-empty rest.
  const std::vector<std::uint8_t> restCheck = picture.bitmapRest.empty() ? std::vector<std::uint8_t>() : checkOf(picture.bitmapRest);
  // Each empty chunk is skipped, so at most the three slots of `chunks` are used.
  for (const auto& [name, bytes] : {std::pair{kGameTableChunk, &picture.gameTable}, std::pair{kBitmapRestChunk, &picture.bitmapRest},
                                    std::pair{kBitmapRestCheckChunk, &restCheck}}) {
    if (bytes->empty()) continue;
    png_unknown_chunk& chunk = chunks[chunkCount++];
    std::memcpy(chunk.name, name, 5);
    chunk.data = const_cast<png_bytep>(bytes->data());
    chunk.size = bytes->size();
    // The private chunks go out after the palette, before the image data.
    chunk.location = PNG_HAVE_PLTE;
    // Marks the name as one libpng writes even though it does not know it.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(name), 1);
  }
  if (chunkCount > 0) png_set_unknown_chunks(png, info, chunks.data(), chunkCount);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + y * rowBytes));
  // No info is passed, so nothing follows the image data but the end chunk.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

PngReadResult decodePng(std::span<const std::uint8_t> file) {
  // The result and the state live on the heap behind pointers that do not change after setjmp, so
  // what the reading stored in them is still valid after a longjmp.
  auto result = std::make_unique<PngReadResult>();
  auto state = std::make_unique<PngState>();
  state->input = file;
  // The signature is checked before any libpng structure is made.
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
    result->error = "not a PNG file";
    return std::move(*result);
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), onError, onWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    PngReadResult failed;
    failed.error = state->error.empty() ? "the PNG file cannot be read" : state->error;
    return failed;
  }
  png_set_read_fn(png, state.get(), readBytes);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  // Text and profile chunks, and the private chunks, which are no larger than the file.
  png_set_chunk_malloc_max(png, std::max<std::size_t>(8u << 20, file.size()));
  // The three private chunks are kept for reading back after the image.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(kGameTableChunk), 1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(kBitmapRestChunk), 1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>(kBitmapRestCheckChunk), 1);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Computed in 64 bits; the message is set before jumping, so the cleanup above returns it
  // instead of the generic one.
  if (std::uint64_t{width} * height > kMaxPicturePixels) {
    state->error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than the " + std::to_string(kMaxPicturePixels) + " taken";
    png_longjmp(png, 1);
  }
  const int colourType = png_get_color_type(png, info);
  PngPicture& picture = result->picture;
  picture.width = width;
  picture.height = height;
  // 16-bit samples become 8-bit, alpha is dropped, and samples below 8 bits are unpacked to one
  // byte each.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_packing(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    picture.kind = PngKind::Indexed;
    png_colorp table = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &table, &count) == 0 || count <= 0) png_error(png, "the palette is missing");
    for (int i = 0; i < count; ++i) picture.palette.push_back({table[i].red, table[i].green, table[i].blue});
  } else if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    picture.kind = PngKind::Grey;
    // Grey of 1, 2 or 4 bits becomes 8-bit grey; RGB and RGBA fall to the branch below.
    png_set_expand_gray_1_2_4_to_8(png);
  } else {
    picture.kind = PngKind::Rgb;
  }
  // Interlaced files are read through all their passes by png_read_image.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  // After the transforms a row must be width × bytes per pixel: 10 pixels of RGB give 30.
  if (rowBytes != std::size_t{width} * bytesPerPixel(picture.kind)) png_error(png, "unexpected row layout");
  picture.pixels.resize(rowBytes * height);
  state->rows.resize(height);
  // The rows point into the picture's own pixels, so libpng decodes straight into them.
  for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = picture.pixels.data() + y * rowBytes;
  png_read_image(png, state->rows.data());
  // Reading the end also collects private chunks placed after the image data.
  png_read_end(png, info);
  png_unknown_chunkp chunks = nullptr;
  const int chunkCount = png_get_unknown_chunks(png, info, &chunks);
  std::vector<std::uint8_t> restCheck;
  // A game table of any other size is ignored; with several chunks of one name the last one wins.
  for (int i = 0; i < chunkCount; ++i)
    if (std::memcmp(chunks[i].name, kGameTableChunk, 4) == 0 && chunks[i].size == kGameTableSize)
      picture.gameTable.assign(chunks[i].data, chunks[i].data + chunks[i].size);
    else if (std::memcmp(chunks[i].name, kBitmapRestChunk, 4) == 0)
      picture.bitmapRest.assign(chunks[i].data, chunks[i].data + chunks[i].size);
    else if (std::memcmp(chunks[i].name, kBitmapRestCheckChunk, 4) == 0)
      restCheck.assign(chunks[i].data, chunks[i].data + chunks[i].size);
  png_destroy_read_struct(&png, &info, nullptr);
  // A rest without a check chunk is kept as it is; one whose check differs is dropped and marked
  // damaged.
  if (!restCheck.empty() && restCheck != checkOf(picture.bitmapRest)) {
    picture.bitmapRest.clear();
    picture.restDamaged = true;
  }
  // An index past the palette's end has no colour.
  if (picture.kind == PngKind::Indexed)
    for (std::uint8_t index : picture.pixels)
      if (index >= picture.palette.size()) {
        PngReadResult failed;
        failed.error = "a pixel uses colour " + std::to_string(index) + " of a palette of " +
                       std::to_string(picture.palette.size());
        return failed;
      }
  result->ok = true;
  return std::move(*result);
}

}  // namespace zen::images

/*
 * Encodes a bitmap as an 8-bit RGB PNG with libpng into a growing memory buffer, then hands the
 * finished bytes to the atomic file writer. An empty bitmap, an encoder error, or a failed save
 * each return false.
 */
#include "platform/gdi/PngFile.h"

#include "platform/sys/AtomicFile.h"
#include "platform/sys/DebugOutput.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace plat::gdi {
namespace {

bool WritePng(const Bitmap& bitmap, std::FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so a jump back from a libpng error lands in this same frame, and the
    // vector is still destroyed normally on return.
    std::vector<png_byte> row(static_cast<std::size_t>(bitmap.Width()) * 3 + 1);
    // libpng reports errors by jumping here; the structs are freed and the encode fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
                 static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Each pixel is split into red, green and blue bytes in the order PNG_COLOR_TYPE_RGB
            // stores them.
            const ColorRef c = bitmap.GetPixel(x, y);
            row[static_cast<std::size_t>(x) * 3] = RedOf(c);
            row[static_cast<std::size_t>(x) * 3 + 1] = GreenOf(c);
            row[static_cast<std::size_t>(x) * 3 + 2] = BlueOf(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool SavePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.IsEmpty()) return false;
    // Made whole in memory, then saved by the one save rule: a temporary of this save's own
    // beside the file, renamed over it; only a plain file is replaced, and a refusal is told.
    char* bytes = nullptr;
    std::size_t size = 0;
    // The stream's buffer and size are filled in as it is written and settled by fclose; the
    // buffer is malloc'd and belongs to this function.
    std::FILE* memory = ::open_memstream(&bytes, &size);
    if (memory == nullptr) return false;
    const bool encoded = WritePng(bitmap, memory);
    // Only after a successful close do bytes and size hold the whole encoded image.
    const bool closed = std::fclose(memory) == 0;
    const bool saved = encoded && closed && sys::WriteFileAtomically(path, std::string_view(bytes, size));
    // Freed on every path past the open, saved or not.
    std::free(bytes);
    return saved;
}

} // namespace plat::gdi

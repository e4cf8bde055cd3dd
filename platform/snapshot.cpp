// Snapshots of the display: the surface as a palette PNG, the text cells as
// UTF-8 lines. Both are written to a temporary name and renamed into place.
#include "platform/snapshot.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/script.h"

namespace {

// The name is in the same directory as the target, so the final rename() stays within one file
// system and replaces the target in one step. The process id keeps two writers apart.
std::string TemporaryNameFor(const std::string& host_path) {
  return host_path + ".tmp" + std::to_string(getpid());
}

// Finishes an atomic write: flushes, syncs, closes and renames; removes the
// temporary file on any failure.
bool FinishFile(FILE* file, const std::string& temporary, const std::string& host_path, bool ok) {
  // The order matters: fflush() hands the stream's buffer to the system, and only then can fsync()
  // put it on the disk. fclose() runs even after a failure, so the caller never closes the file
  // itself.
  if (std::fflush(file) != 0) ok = false;
  if (ok && fsync(fileno(file)) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), host_path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

bool WritePng(FILE* file, const DisplaySegment& segment) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by longjmp; nothing here needs unwinding.
  if (setjmp(png_jmpbuf(png))) {
    // Any later libpng call that fails lands here. The file is left open, because FinishFile
    // closes it and removes the temporary name.
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = kPaletteRgb[i][0];
    palette[i].green = kPaletteRgb[i][1];
    palette[i].blue = kPaletteRgb[i][2];
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_byte row[kScreenWidth];
  for (int y = 0; y < kScreenHeight; ++y) {
    // Masking with 15 keeps each index inside the 16 palette entries: a pixel of 0x1F is written
    // as 15.
    for (int x = 0; x < kScreenWidth; ++x)
      row[x] = segment.pixels[y][x] & 15;
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteSurfacePng(const std::string& host_path) {
  const std::string temporary = TemporaryNameFor(host_path);
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = WritePng(file, Display());
  return FinishFile(file, temporary, host_path, ok);
}

bool WriteTextDump(const std::string& host_path) {
  const DisplaySegment& segment = Display();
  const int rows = segment.mode == DisplayMode::kGraphics ? kGraphicsTextRows : kTextModeRows;
  std::string text;
  for (int row = 0; row < rows; ++row) {
    int length = kTextColumns;
    // Only blanks at the end go. Those between characters stay, so columns still line up, and a
    // blank row becomes an empty line.
    while (length > 0 &&
           (segment.cells[row][length - 1] == 0 || segment.cells[row][length - 1] == ' ')) {
      --length;
    }
    for (int column = 0; column < length; ++column) {
      const uint8_t code = segment.cells[row][column];
      AppendUtf8(text, code == 0 ? U' ' : Cp437ToUnicode(code));
    }
    text += '\n';
  }
  const std::string temporary = TemporaryNameFor(host_path);
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  // A short write makes ok false; FinishFile then removes the temporary file and an older dump
  // under the final name stays as it was.
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return FinishFile(file, temporary, host_path, ok);
}

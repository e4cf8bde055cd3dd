// Prints the size of an 8-bit palette PNG and then the colour index of each
// pixel named on the command line ("X,Y" ...), one number a line.
#include <png.h>

#include <csetjmp>
#include <cstdio>

// Exit status 1 means the file could not be opened, read or accepted as 8-bit palette; 2 means a
// missing argument or a bad point.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_probe FILE.png [X,Y]...\n");
    return 2;
  }
  FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "png_probe: cannot open %s\n", argv[1]);
    return 1;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a read error by jumping back here, so this must be set before the first call
  // that reads the file.
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "png_probe: %s is not a readable PNG\n", argv[1]);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return 1;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int status = 0;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    std::fprintf(stderr, "png_probe: %s is not an 8-bit palette image\n", argv[1]);
    status = 1;
  } else {
    // One byte holds one index at this depth, so column x is simply byte x of the row. The rows
    // belong to info and go when it is destroyed.
    png_bytepp rows = png_get_rows(png, info);
    std::printf("size %u %u\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
    for (int i = 2; i < argc; ++i) {
      unsigned x = 0, y = 0;
      // Points count from 0: in a 10 by 5 image "9,4" is the last one accepted and "10,4" is
      // refused.
      if (std::sscanf(argv[i], "%u,%u", &x, &y) != 2 || x >= width || y >= height) {
        std::fprintf(stderr, "png_probe: bad point %s\n", argv[i]);
        status = 2;
        break;
      }
      std::printf("%u\n", static_cast<unsigned>(rows[y][x]));
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return status;
}

// Writes a large photograph-like JPEG row by row (never whole in memory):
// smooth gradients with fine noise, at quality 90, 4:2:0, baseline or
// progressive. For the slideshow's figures on 200-megapixel pictures.
//
//   bench_big_jpeg FILE [WIDTH HEIGHT [SEED [progressive]]]   (16320 x 12240 by default)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h> // after <cstdio>: it needs FILE and size_t

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_big_jpeg FILE [WIDTH HEIGHT [SEED [progressive]]]\n");
        return 2;
    }
    const int width = argc > 3 ? std::atoi(argv[2]) : 16320;
    const int height = argc > 3 ? std::atoi(argv[3]) : 12240;
    const int seed = argc > 4 ? std::atoi(argv[4]) : 1;
    const bool progressive = argc > 5 && std::strcmp(argv[5], "progressive") == 0;
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        std::fprintf(stderr, "bad size\n");
        return 2;
    }
    FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 3);
    unsigned state = 1234u + unsigned(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const int noise = int((state >> 16) % 10);
            row[3 * x] = JSAMPLE((x * 255LL / width + seed * 30 + noise) & 255);
            row[3 * x + 1] = JSAMPLE((y * 255LL / height + noise) & 255);
            row[3 * x + 2] = JSAMPLE(((x + y) / 30 + seed * 17 + noise) & 255);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0 ? 0 : 1;
}

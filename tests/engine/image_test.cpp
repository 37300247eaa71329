// Picture decoding: every PNG layout and the JPEG kinds become premultiplied RGBA8; damaged, oversized and
// unknown data is refused with a reason. Fixtures are written here with libpng and libjpeg. Last, the
// pictures committed under res/ are checked to be there, decodable and of the sizes the home screen uses.
#include "stage/image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Test names from the case tables.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
    // Googletest accepts only letters, digits and underscores here, so names in the tables must
    // keep to those and be unique within their table.
    return param.param.name;
}

// ---- PNG fixtures ----

struct PngSpec {
    // The defaults describe one RGBA pixel with 8 bits a channel, and a case sets what differs.
    // rows starts empty and must be given height times rowBytes() bytes, because encodePng points
    // into it without checking its length.
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    // Bits per sample, not per pixel: RGBA at 16 takes 64 bits for each pixel.
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;                      // packed rows as stored, top to bottom
    std::vector<png_color> palette;  // for palette pictures
    Bytes paletteAlpha;              // tRNS of a palette picture
    bool colorKey = false;           // tRNS of a grey or RGB picture: keyColor is transparent
    png_color_16 keyColor{};
};

// libpng calls this for each piece of output. The io pointer is the vector that encodePng passed
// to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush, but a function is still needed: given null, libpng falls back to its
// own flush, which takes the io pointer for a FILE.
void noFlush(png_structp) {}

size_t rowBytes(const PngSpec& spec) {
    // Grey and palette pictures both store one sample per pixel and share the last branch.
    int channels = spec.colorType == PNG_COLOR_TYPE_RGBA         ? 4
                   : spec.colorType == PNG_COLOR_TYPE_RGB        ? 3
                   : spec.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
    // Rounds the bits up to whole bytes, as PNG rows do. Eight 1-bit grey pixels give (8 + 7) / 8
    // = 1 byte, and two 16-bit RGBA pixels give (128 + 7) / 8 = 16.
    return (static_cast<size_t>(spec.width) * static_cast<size_t>(channels * spec.bitDepth) + 7) / 8;
}

// Only called with valid specs, so libpng's error jump is not expected; it would end the test with a failure.
Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Filled before setjmp, so an error jump neither skips its destructor nor finds it half built.
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < spec.height; ++y) {
        // libpng's row type is not const, though writing only reads the rows.
        rowPointers.push_back(const_cast<png_bytep>(spec.rows.data()) +
                              static_cast<size_t>(y) * rowBytes(spec));
    }
    // setjmp returns 0 on the first pass. A later libpng error comes back here with another value,
    // frees the writer and gives an empty file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    // A palette's alpha is a list with one entry per colour from index 0 on; libpng treats colours
    // past its end as opaque.
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                     nullptr);
    }
    // The same chunk in its other form: no list, just the one colour that counts as transparent.
    if (spec.colorKey) {
        png_color_16 key = spec.keyColor;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_rows(png, info, rowPointers.data());
    // Writes the signature, header chunks, rows and end chunk in one go, including the separate
    // passes of an interlaced picture.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes solidRgba(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Bytes rows;
    for (int i = 0; i < width * height; ++i) rows.insert(rows.end(), {r, g, b, a});
    return rows;
}

struct PngCase {
    const char* name;
    PngSpec spec;
    Bytes expected;  // premultiplied RGBA of every pixel
};

std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    {
        PngSpec s;
        s.width = 2;
        // Half transparent red shows the premultiplying: 255 * 128 / 255 = 128, while the opaque
        // second pixel keeps its values.
        s.rows = {255, 0, 0, 128, 10, 20, 30, 255};
        cases.push_back({"rgba8_half_alpha_red", s, {128, 0, 0, 128, 10, 20, 30, 255}});
    }
    {
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.rows = {1, 2, 3, 250, 251, 252};
        cases.push_back({"rgb8", s, {1, 2, 3, 255, 250, 251, 252, 255}});
    }
    {
        PngSpec s;
        s.width = 3;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.rows = {0, 100, 255};
        cases.push_back({"grey8", s, {0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}});
    }
    {
        PngSpec s;
        s.width = 8;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 1;
        // A 1-bit sample has to be stretched to the full range, so a set bit becomes 255 and not
        // 1.
        s.rows = {0xA0};  // 1 0 1 0 0 0 0 0
        Bytes expected;
        for (int x = 0; x < 8; ++x) {
            uint8_t v = (x == 0 || x == 2) ? 255 : 0;
            expected.insert(expected.end(), {v, v, v, 255});
        }
        cases.push_back({"grey1", s, expected});
    }
    {
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        // Both pixels have grey 200; with alpha 0 the second loses its colour as well and becomes
        // four zeros.
        s.rows = {200, 255, 200, 0};
        cases.push_back({"grey_alpha8", s, {200, 200, 200, 255, 0, 0, 0, 0}});
    }
    {
        PngSpec s;
        s.width = 3;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // One alpha for each palette colour: green at 128 becomes 0, 128, 0, 128, and blue at 0
        // vanishes completely.
        s.paletteAlpha = {255, 128, 0};
        s.rows = {0, 1, 2};
        cases.push_back({"palette8_trns", s, {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0}});
    }
    {
        PngSpec s;
        s.width = 4;
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.bitDepth = 2;
        s.palette = {{0, 0, 0}, {255, 255, 255}, {255, 128, 0}, {0, 64, 128}};
        // 0x1B is 00 01 10 11 in binary, with the leftmost pixel in the highest bits.
        s.rows = {0x1B};  // indices 0 1 2 3
        cases.push_back(
            {"palette2", s, {0, 0, 0, 255, 255, 255, 255, 255, 255, 128, 0, 255, 0, 64, 128, 255}});
    }
    {
        PngSpec s;
        s.width = 2;
        s.colorType = PNG_COLOR_TYPE_RGB;
        s.colorKey = true;
        s.keyColor.red = 10;
        s.keyColor.green = 20;
        s.keyColor.blue = 30;
        // The second pixel misses the key by one in red only, so it must stay opaque: the key
        // matches exact colours.
        s.rows = {10, 20, 30, 11, 20, 30};
        cases.push_back({"rgb8_colour_key", s, {0, 0, 0, 0, 11, 20, 30, 255}});
    }
    {
        PngSpec s;
        s.width = 2;
        s.bitDepth = 16;
        // Big-endian samples: opaque white, then red at alpha 0x8080 (128 in 8 bits).
        s.rows = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0x80, 0x80};
        cases.push_back({"rgba16", s, {255, 255, 255, 255, 128, 0, 0, 128}});
    }
    {
        PngSpec s;
        s.width = 1;
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 16;
        // 0x8080 is 32896, and 32896 / 257 = 128, so scaling down to 8 bits gives a whole value.
        s.rows = {0x80, 0x80};
        cases.push_back({"grey16", s, {128, 128, 128, 255}});
    }
    return cases;
}

class PngLayouts : public testing::TestWithParam<PngCase> {};

TEST_P(PngLayouts, DecodeToPremultipliedRgba8) {
    const PngCase& c = GetParam();
    Bytes file = encodePng(c.spec);
    std::string error;
    std::optional<stage::Image> image = stage::decodeImage(file.data(), file.size(), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, c.spec.width);
    EXPECT_EQ(image->height, c.spec.height);
    // Stops here on a wrong size, because the loop below indexes both buffers with the same i.
    ASSERT_EQ(image->pixels.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        // One step of tolerance leaves the rounding of premultiplied and 16-bit values open.
        EXPECT_NEAR(image->pixels[i], c.expected[i], 1) << "pixel " << i / 4 << " channel " << i % 4;
    }
}

INSTANTIATE_TEST_SUITE_P(Image, PngLayouts, testing::ValuesIn(pngCases()), caseName<PngCase>);

// Adam7 stores pixels in seven passes; each one must land where it belongs.
TEST(ImagePng, InterlacedPixelsLandInPlace) {
    PngSpec s;
    // Neither side is a multiple of 8, so the pattern's cells at the right and lower edges are
    // incomplete.
    s.width = 13;
    s.height = 11;
    s.interlaced = true;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // x * 19 reaches at most 228 and y * 23 at most 230. Neither wraps, so no two pixels
            // share a colour and a misplaced one is noticed.
            s.rows.insert(s.rows.end(),
                          {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 23), 77, 255});
        }
    }
    Bytes file = encodePng(s);
    std::optional<stage::Image> image = stage::decodeImage(file.data(), file.size());
    ASSERT_TRUE(image);
    // Every pixel is opaque, so premultiplying changes nothing and the stored rows are also the
    // exact result.
    EXPECT_EQ(image->pixels, s.rows);
}

// ---- JPEG fixtures ----

struct JpegSpec {
    int width = 16;
    int height = 16;
    // Must agree with colorSpace: 3 for RGB, 1 for greyscale, 4 for CMYK. fill has room for four.
    int components = 3;
    J_COLOR_SPACE colorSpace = JCS_RGB;
    bool progressive = false;
    std::vector<jpeg_scan_info> scans;  // a custom scan script, if not empty
    uint8_t fill[4] = {200, 40, 60, 0};
    bool noise = false;  // rows of noise instead of the fill: compressed data outweighs the header
};

Bytes encodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error handler ends the process on a fatal error, so only specs that libjpeg can
    // encode may come here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; it belongs
    // to the caller afterwards.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.colorSpace;
    // Needs in_color_space to be set already, and must come before the quality and scan settings
    // because it would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (spec.progressive)
        jpeg_simple_progression(&cinfo);
    if (!spec.scans.empty()) {
        // cinfo only borrows the script, which lives in spec and so outlasts the compression.
        cinfo.scan_info = spec.scans.data();
        cinfo.num_scans = static_cast<int>(spec.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<size_t>(spec.width * spec.components));
    // Repeats the fill colour over the row: with three components the bytes run 200, 40, 60, 200,
    // 40, 60.
    for (size_t i = 0; i < row.size(); ++i) row[i] = spec.fill[i % static_cast<size_t>(spec.components)];
    unsigned seed = 1;
    while (cinfo.next_scanline < cinfo.image_height) {
        if (spec.noise) {
            // A fixed seed with wrapping unsigned arithmetic gives the same noise in each run. The
            // high byte is taken because the low bits of such a generator repeat quickly.
            for (uint8_t& v : row) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        }
        JSAMPROW rows[] = {row.data()};
        // Advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size get their final values in jpeg_finish_compress, so the copy has to come
    // after it.
    Bytes out(buffer, buffer + size);
    // Pairs with the malloc inside libjpeg; destroying cinfo does not release this buffer.
    std::free(buffer);
    return out;
}

struct JpegCase {
    const char* name;
    JpegSpec spec;
    uint8_t expected[3];
};

std::vector<JpegCase> jpegCases() {
    JpegSpec rgb;
    JpegSpec grey;
    grey.components = 1;
    grey.colorSpace = JCS_GRAYSCALE;
    grey.fill[0] = 90;
    JpegSpec progressive;
    progressive.progressive = true;
    JpegSpec odd;  // not a multiple of the 8 × 8 blocks
    // 13 x 7 leaves partial blocks on both edges, whose padding must not show up in the decoded
    // size or pixels.
    odd.width = 13;
    odd.height = 7;
    return {{"rgb", rgb, {200, 40, 60}},
            {"greyscale", grey, {90, 90, 90}},
            {"progressive", progressive, {200, 40, 60}},
            {"odd_size", odd, {200, 40, 60}}};
}

class JpegKinds : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, DecodeToOpaqueRgba8) {
    const JpegCase& c = GetParam();
    Bytes file = encodeJpeg(c.spec);
    std::string error;
    std::optional<stage::Image> image = stage::decodeImage(file.data(), file.size(), &error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, c.spec.width);
    ASSERT_EQ(image->height, c.spec.height);
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(c.spec.width * c.spec.height * 4));
    for (size_t p = 0; p < image->pixels.size(); p += 4) {
        for (size_t ch = 0; ch < 3; ++ch) {
            // JPEG is lossy and converts between colour spaces, so even a flat fill may come back
            // a few steps off.
            ASSERT_NEAR(image->pixels[p + ch], c.expected[ch], 4) << "pixel " << p / 4 << " channel " << ch;
        }
        // JPEG carries no alpha, so the decoder has to supply it, and exactly 255.
        ASSERT_EQ(image->pixels[p + 3], 255) << "pixel " << p / 4;
    }
}

INSTANTIATE_TEST_SUITE_P(Image, JpegKinds, testing::ValuesIn(jpegCases()), caseName<JpegCase>);

// ---- refusals ----

Bytes pngOf(int width, int height) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.rows = solidRgba(width, height, 1, 2, 3, 255);
    return encodePng(s);
}

Bytes jpegOf(int width, int height) {
    JpegSpec s;
    s.width = width;
    s.height = height;
    // Noise keeps the compressed data large, so a cut at three quarters of the file falls in the
    // picture data, not in the header.
    s.noise = true;
    return encodeJpeg(s);
}

// keep must not exceed the size, or resize would append zeros instead of cutting.
Bytes cut(Bytes bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Used at offset 29 of a PNG: 8 bytes of signature, 4 of length, 4 of type and 13 of header data
// come first, so 29 is the first byte of the IHDR checksum.
Bytes flipped(Bytes bytes, size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
}

// Flips one byte at the start of the first IDAT chunk's compressed data.
Bytes damagedIdat(Bytes bytes) {
    // Starts after the 8-byte signature and moves on byte by byte. At a match, i is the chunk's
    // length field, its type stands at i + 4 and its data begins at i + 8.
    for (size_t i = 8; i + 8 < bytes.size(); ++i) {
        if (std::string(bytes.begin() + static_cast<long>(i) + 4, bytes.begin() + static_cast<long>(i) + 8) ==
            "IDAT") {
            // i + 9 is the second byte of the zlib header, which must make the two-byte value a
            // multiple of 31. Flipping these bits always breaks that.
            bytes[i + 9] ^= 0x55;
            return bytes;
        }
    }
    // Reports a fixture that lacks the chunk, which would otherwise go on undamaged.
    ADD_FAILURE() << "no IDAT chunk";
    return bytes;
}

// A progressive script with one scan per coefficient and bit: legal, but over two thousand scans.
Bytes jpegWithEndlessScans() {
    JpegSpec s;
    s.width = 8;
    s.height = 8;
    // The first scan carries the DC coefficients of all three components together; the AC scans of
    // a progressive file may hold just one component each.
    s.scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int component = 0; component < 3; ++component) {
        for (int k = 1; k < 64; ++k) {
            // Sends coefficient k without its lowest 10 bits, and the loop below adds them one
            // scan at a time. That makes 3 * 63 * 11 + 1 = 2080 scans.
            s.scans.push_back({1, {component, 0, 0, 0}, k, k, 0, 10});
            for (int bit = 10; bit > 0; --bit)
                s.scans.push_back({1, {component, 0, 0, 0}, k, k, bit, bit - 1});
        }
    }
    return encodeJpeg(s);
}

struct RefusalCase {
    const char* name;
    Bytes data;
    const char* reason;  // part of the one-line reason
};

std::vector<RefusalCase> refusalCases() {
    // Most of the damaged cases are cut or altered copies of these two intact files, so the damage
    // is the only thing wrong with them.
    Bytes png = pngOf(64, 64);
    Bytes jpeg = jpegOf(64, 64);
    JpegSpec cmyk;
    cmyk.components = 4;
    cmyk.colorSpace = JCS_CMYK;
    // Begins like a real JFIF file. The APP0 segment is complete with its 16 bytes, but then a
    // stray 10 stands where the next marker belongs.
    Bytes jpegGarbage = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0,
                         1,    2,    3,    4,    5,    6,    7,   8,   9,   10};
    // The PNG cuts stop at different depths: 8 bytes are the signature alone, 20 end inside the
    // header data, and half the file ends in the picture data. Each reason is a fragment that must
    // occur in the decoder's message.
    return {
        {"empty", {}, "empty picture data"},
        {"unknown_signature", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "unknown signature"},
        {"png_signature_only", cut(png, 8), "corrupt PNG"},
        {"png_header_cut", cut(png, 20), "corrupt PNG"},
        {"png_truncated", cut(png, png.size() / 2), "truncated PNG"},
        {"png_damaged_data", damagedIdat(png), "corrupt or truncated PNG: IDAT"},
        {"png_bad_header_crc", flipped(png, 29), "corrupt PNG: IHDR: CRC error"},
        {"png_too_wide", pngOf(8193, 1), "larger than the limit of 8192"},
        {"png_too_tall", pngOf(1, 9000), "1 x 9000 pixels"},
        {"jpeg_signature_only", cut(jpeg, 3), "corrupt JPEG"},
        {"jpeg_garbage", jpegGarbage, "corrupt JPEG"},
        {"jpeg_truncated", cut(jpeg, jpeg.size() * 3 / 4), "truncated JPEG: Premature end of JPEG file"},
        {"jpeg_header_cut", cut(jpeg, 200), "corrupt JPEG"},
        {"jpeg_cmyk", encodeJpeg(cmyk), "CMYK JPEG pictures are not supported"},
        {"jpeg_too_wide", jpegOf(8200, 8), "8200 x 8 pixels, larger than the limit"},
        {"jpeg_endless_scans", jpegWithEndlessScans(), "more than 1000 progressive scans"},
    };
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, GiveNothingAndAOneLineReason) {
    const RefusalCase& c = GetParam();
    std::string error;
    std::optional<stage::Image> image = stage::decodeImage(c.data.data(), c.data.size(), &error);
    EXPECT_FALSE(image);
    EXPECT_NE(error.find(c.reason), std::string::npos) << "reason: " << error;
    // A reason goes into a single log line, so it must not contain a line break.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "reason: " << error;
    // Without a place for the reason the refusal is the same.
    EXPECT_FALSE(stage::decodeImage(c.data.data(), c.data.size()));
}

INSTANTIATE_TEST_SUITE_P(Image, Refusals, testing::ValuesIn(refusalCases()), caseName<RefusalCase>);

TEST(ImageLimits, PicturesOfExactly8192OnASideAreTaken) {
    // The limit is inclusive. PNG tries it on the width and JPEG on the height, so both sides are
    // covered.
    Bytes png = pngOf(8192, 1);
    std::string error;
    std::optional<stage::Image> image = stage::decodeImage(png.data(), png.size(), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 8192);
    Bytes jpeg = jpegOf(8, 8192);
    image = stage::decodeImage(jpeg.data(), jpeg.size(), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->height, 8192);
}

// ---- files ----

class ImageFiles : public testing::Test {
  protected:
    std::string path(const std::string& name) const {
        // The process id keeps test programs that run at the same time from overwriting each
        // other's files.
        return testing::TempDir() + "image_test_" + std::to_string(getpid()) + "_" + name;
    }
};

TEST_F(ImageFiles, WrittenFrameReadsBackUnchanged) {
    Bytes frame;
    for (int y = 0; y < 5; ++y) {
        // Values stay within a byte, at most 180 for x and 200 for y, and the alpha of 255 lets
        // the frame come back byte for byte.
        for (int x = 0; x < 7; ++x) frame.insert(frame.end(), {uint8_t(x * 30), uint8_t(y * 50), 200, 255});
    }
    std::string file = path("frame.png");
    std::string error;
    ASSERT_TRUE(stage::writePng(file, 7, 5, frame.data(), &error)) << error;
    std::optional<stage::Image> image = stage::decodeImageFile(file, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 7);
    EXPECT_EQ(image->height, 5);
    EXPECT_EQ(image->pixels, frame);
    std::remove(file.c_str());
}

TEST_F(ImageFiles, KindComesFromTheSignatureNotTheName) {
    Bytes png = pngOf(3, 2);
    std::string file = path("really-a-png.jpg");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is decoded.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::string error;
    std::optional<stage::Image> image = stage::decodeImageFile(file, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 3);
    std::remove(file.c_str());
}

TEST_F(ImageFiles, MissingFileIsRefusedWithTheReason) {
    std::string error;
    EXPECT_FALSE(stage::decodeImageFile(path("does-not-exist.png"), &error));
    EXPECT_NE(error.find("cannot open the file: No such file or directory"), std::string::npos) << error;
}

TEST_F(ImageFiles, WritingFailuresAreReported) {
    Bytes pixel = {1, 2, 3, 4};
    std::string error;
    // Three separate failures follow: a directory that does not exist, a width of zero, and null
    // pixels. The first two must also explain themselves, naming the path or the size.
    EXPECT_FALSE(stage::writePng("/nonexistent-dir/frame.png", 1, 1, pixel.data(), &error));
    EXPECT_NE(error.find("cannot write /nonexistent-dir/frame.png"), std::string::npos) << error;
    EXPECT_FALSE(stage::writePng(path("empty.png"), 0, 5, pixel.data(), &error));
    EXPECT_NE(error.find("nothing to write (0 x 5)"), std::string::npos) << error;
    EXPECT_FALSE(stage::writePng(path("null.png"), 1, 1, nullptr, &error));
}

}  // namespace

// ---- the committed pictures under res/ ----

struct Resource {
    // Also the file name below each resolution's directory, and its ending decides whether the
    // corners are checked.
    const char* name;
    int width;  // design points
    int height;
};

class ResourcePictures : public testing::TestWithParam<Resource> {};

// Each picture is at 3x and 2x, three and two pixels per point of its size in the home document, with a
// transparent background for the PNGs.
TEST_P(ResourcePictures, DecodeAtBothResolutionsWithTheirSizes) {
    const Resource& r = GetParam();
    for (int scale : {3, 2}) {
        const std::string path =
            std::string(FAMILY_SOURCE_DIR) + "/res/" + std::to_string(scale) + "x/family/" + r.name;
        std::string error;
        std::optional<stage::Image> image = stage::decodeImageFile(path, &error);
        ASSERT_TRUE(image) << path << ": " << error;
        // The logo of 130 x 100 points must have 390 x 300 pixels at 3x and 260 x 200 at 2x.
        EXPECT_EQ(image->width, r.width * scale) << path;
        EXPECT_EQ(image->height, r.height * scale) << path;
        // JPEG pictures decode as opaque, so the corner check below could not hold for them.
        if (std::string(r.name).find(".png") == std::string::npos)
            continue;
        for (int y : {0, image->height - 1}) {
            for (int x : {0, image->width - 1}) {
                // Pixels are stored row by row with four bytes each, so (y * width + x) * 4 + 3 is
                // the alpha of a corner.
                EXPECT_EQ(image->pixels[(static_cast<size_t>(y) * static_cast<size_t>(image->width) +
                                         static_cast<size_t>(x)) *
                                            4 +
                                        3],
                          0)
                    << path << " corner " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Image, ResourcePictures,
                         testing::Values(Resource{"logo.png", 130, 100}, Resource{"video-1.jpg", 226, 226},
                                         Resource{"video-2.jpg", 220, 220},
                                         Resource{"activity.jpg", 180, 180},
                                         Resource{"zurivazurode-icon.png", 50, 50},
                                         Resource{"zurivazurode.png", 108, 26},
                                         Resource{"plan-icon.png", 70, 70}, Resource{"plan.png", 194, 32},
                                         Resource{"introduce-1.png", 36, 36},
                                         Resource{"introduce-2.png", 80, 20}, Resource{"play.png", 60, 60},
                                         Resource{"company.png", 126, 34}, Resource{"gift1.png", 112, 36},
                                         Resource{"gift2.png", 46, 52}, Resource{"app.png", 154, 62}),
                         [](const testing::TestParamInfo<Resource>& param) {
                             std::string name = param.param.name;
                             // Hyphens and dots are not allowed in test names, so video-1.jpg
                             // becomes video_1_jpg.
                             for (char& ch : name) {
                                 if (ch == '-' || ch == '.')
                                     ch = '_';
                             }
                             return name;
                         });

// The circle shadow lives only under res/common; clear in the middle and outside the disc, darker at the
// lower edge than at the upper one.
TEST(ResourceShadow, IsARoundShadeDarkerBelow) {
    const std::string family = std::string(FAMILY_SOURCE_DIR) + "/res/";
    std::string error;
    // Decoding must fail in both resolution directories, so a copy added there breaks this test.
    EXPECT_FALSE(stage::decodeImageFile(family + "3x/family/shadow.png"));
    EXPECT_FALSE(stage::decodeImageFile(family + "2x/family/shadow.png"));
    std::optional<stage::Image> image = stage::decodeImageFile(family + "common/family/shadow.png", &error);
    ASSERT_TRUE(image) << error;
    // Must hold before alpha() is used, since it takes n as both width and height and does no
    // bounds check.
    ASSERT_EQ(image->width, image->height);
    const int n = image->width;
    auto alpha = [&](int x, int y) {
        return image
            ->pixels[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4 + 3];
    };
    EXPECT_EQ(alpha(n / 2, n / 2), 0);
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(n - 1, n - 1), 0);
    // Samples the middle column one fortieth in from each edge: with n = 400 these are rows 10 and
    // 389, mirror images of each other.
    const int nearTop = alpha(n / 2, n / 40), nearBottom = alpha(n / 2, n - 1 - n / 40);
    // The margin of 20 steps keeps a nearly even ring from passing as darker below.
    EXPECT_GT(nearBottom, nearTop + 20);
    EXPECT_LT(nearBottom, 160);  // a shade, not a solid band
}

// PNG through libpng and JPEG through libjpeg, each with error handlers whose jumps land in small functions
// that hold no C++ objects, so a damaged file can neither leak nor skip a destructor, and nothing calls
// exit() or prints to stderr.
#include "stage/image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h

#include "detail/picture_checks.h"

namespace stage {
namespace {

using detail::setError;

// A progressive JPEG needs a few dozen scans; thousands are a known way to make a decoder spin for minutes.
constexpr int kMaxJpegScans = 1000;

// ---- PNG ----

// Samples are taken as they are stored (no gamma or colour-profile conversion), as a renderer expects.
struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
    char reason[256];
};

void pngError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->reason, sizeof reader->reason, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (reader->size - reader->offset < length)
        png_error(png, "file ends early");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

// The functions below arm the jump and call libpng; they hold only plain C data, so a jump out of libpng
// into them skips nothing that needs a destructor.

// Reads the header and asks for RGBA8 output whatever the stored layout.
bool pngReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    png_set_scale_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // only where there is no alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(*width) * 4)
        png_error(png, "unexpected row layout");
    return true;
}

bool pngReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// Owns libpng's structures so that every way out of decodePng releases them.
struct PngDecoder {
    PngReader reader;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngDecoder(const uint8_t* data, size_t size) : reader{data, size, 0, {}} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngError, pngWarning);
        if (png)
            info = png_create_info_struct(png);
        if (info)
            png_set_read_fn(png, &reader, pngRead);
    }
    ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;
};

std::optional<Image> decodePng(const uint8_t* data, size_t size, std::string* error) {
    PngDecoder decoder(data, size);
    if (!decoder.info) {
        setError(error, "out of memory for the PNG decoder");
        return std::nullopt;
    }
    png_uint_32 width = 0, height = 0;
    if (!pngReadHeader(decoder.png, decoder.info, &width, &height)) {
        setError(error, std::string("corrupt PNG: ") + decoder.reader.reason);
        return std::nullopt;
    }
    if (!detail::pictureSizeAcceptable(static_cast<long>(width), static_cast<long>(height), error))
        return std::nullopt;
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    std::vector<png_bytep> rows;
    try {
        image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                            " picture");
        return std::nullopt;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * width * 4;
    if (!pngReadRows(decoder.png, rows.data())) {
        setError(error, std::string("corrupt or truncated PNG: ") + decoder.reader.reason);
        return std::nullopt;
    }
    detail::premultiply(image.pixels);
    return image;
}

// ---- JPEG ----

struct JpegErrors {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole
    jmp_buf jump;
    char reason[JMSG_LENGTH_MAX + 64];
    char damage[JMSG_LENGTH_MAX];  // first warning that means damaged pixel data; empty if none
};

JpegErrors* errorsOf(j_common_ptr cinfo) {
    return reinterpret_cast<JpegErrors*>(cinfo->err);
}

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrors* errors = errorsOf(cinfo);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::snprintf(errors->reason, sizeof errors->reason, "corrupt JPEG: %s", message);
    std::longjmp(errors->jump, 1);
}

// Warnings are not printed; those that mean the pixels are incomplete or wrong are kept to refuse the
// picture. Bytes skipped between markers leave the picture intact and are tolerated.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;  // trace messages
    JpegErrors* errors = errorsOf(cinfo);
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA || errors->damage[0] != '\0')
        return;
    (*cinfo->err->format_message)(cinfo, errors->damage);
}

void jpegOutputMessage(j_common_ptr) {}

void jpegProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number <= kMaxJpegScans)
        return;
    JpegErrors* errors = errorsOf(cinfo);
    std::snprintf(errors->reason, sizeof errors->reason, "corrupt JPEG: more than %d progressive scans",
                  kMaxJpegScans);
    std::longjmp(errors->jump, 1);
}

// The functions below arm the jump and call libjpeg; they hold only plain C data, so a jump out of libjpeg
// into them skips nothing that needs a destructor.

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* errors, const uint8_t* data, size_t size) {
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool jpegStart(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    if (setjmp(errors->jump))
        return false;
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    return true;
}

// Decodes every row as RGB into the right-hand three quarters of its RGBA row, then spreads it out in place.
bool jpegReadRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint8_t* rgba) {
    if (setjmp(errors->jump))
        return false;
    const size_t width = cinfo->output_width;
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* row = rgba + static_cast<size_t>(cinfo->output_scanline) * width * 4;
        JSAMPROW rgb = row + width;
        if (jpeg_read_scanlines(cinfo, &rgb, 1) != 1)
            return false;
        for (size_t x = 0; x < width; ++x) {  // pixel x is read before any write can reach it
            uint8_t r = rgb[x * 3 + 0], g = rgb[x * 3 + 1], b = rgb[x * 3 + 2];
            row[x * 4 + 0] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Owns the decompressor so that every way out of decodeJpeg releases it.
struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;

    JpegDecoder() {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&errors, 0, sizeof errors);
        std::memset(&progress, 0, sizeof progress);
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = jpegErrorExit;
        errors.pub.emit_message = jpegEmitMessage;
        errors.pub.output_message = jpegOutputMessage;
        progress.progress_monitor = jpegProgress;
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
};

std::optional<Image> decodeJpeg(const uint8_t* data, size_t size, std::string* error) {
    JpegDecoder decoder;
    jpeg_decompress_struct* cinfo = &decoder.cinfo;
    if (!jpegReadHeader(cinfo, &decoder.errors, data, size)) {
        setError(error, decoder.errors.reason);
        return std::nullopt;
    }
    if (decoder.errors.damage[0] != '\0') {
        setError(error, std::string("corrupt or truncated JPEG: ") + decoder.errors.damage);
        return std::nullopt;
    }
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        setError(error, "CMYK JPEG pictures are not supported (save the picture as RGB)");
        return std::nullopt;
    }
    if (!detail::pictureSizeAcceptable(static_cast<long>(cinfo->image_width),
                                       static_cast<long>(cinfo->image_height), error)) {
        return std::nullopt;
    }
    cinfo->progress = &decoder.progress;
    if (!jpegStart(cinfo, &decoder.errors)) {
        setError(error, decoder.errors.reason);
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(cinfo->output_width);
    image.height = static_cast<int>(cinfo->output_height);
    try {
        image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory for a " + std::to_string(image.width) + " x " +
                            std::to_string(image.height) + " picture");
        return std::nullopt;
    }
    if (!jpegReadRows(cinfo, &decoder.errors, image.pixels.data())) {
        setError(error, decoder.errors.reason[0] != '\0' ? std::string(decoder.errors.reason)
                                                         : std::string("corrupt JPEG: rows missing"));
        return std::nullopt;
    }
    if (decoder.errors.damage[0] != '\0') {
        setError(error, std::string("corrupt or truncated JPEG: ") + decoder.errors.damage);
        return std::nullopt;
    }
    return image;  // opaque: premultiplied already
}

}  // namespace

std::optional<Image> decodeImage(const uint8_t* data, size_t size, std::string* error) {
    if (data == nullptr || size == 0) {
        setError(error, "empty picture data");
        return std::nullopt;
    }
    switch (detail::pictureKind(data, size)) {
        case detail::PictureKind::Png:
            return decodePng(data, size, error);
        case detail::PictureKind::Jpeg:
            return decodeJpeg(data, size, error);
        case detail::PictureKind::Unknown:
            break;
    }
    setError(error, "not a PNG or JPEG picture (unknown signature)");
    return std::nullopt;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    if (!detail::writableSize(width, height, rgba, error))
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgba, 0, nullptr)) {
        setError(error, std::string("cannot write ") + path + ": " + png.message);
        return false;
    }
    return true;
}

}  // namespace stage

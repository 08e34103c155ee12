// JPEG files on libjpeg-turbo, through the libjpeg API, with the EXIF
// orientation read by libexif.
//
// Thread safety: libjpeg keeps all state in the decompression object, and
// libexif in its ExifData; each load makes its own, so loads in several
// threads do not meet. Errors leave libjpeg by longjmp to the load that owns
// the object (never exit()); no object with a destructor lives between the
// setjmp and a longjmp.
#include "platform/graphics/JPEGImage.h"

#include "platform/graphics/ColourProfile.h"
#include "platform/graphics/FollowingConversion.h"
#include "platform/graphics/DecodeSupport.h"
#include "platform/graphics/ExifFacts.h"
#include "platform/graphics/WholePictureGate.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

using namespace GraphicsDetail;

namespace {

// More scans than any sane progressive file has; a hostile file made of
// endless empty scans would otherwise keep the decoder busy for long.
constexpr int MaxScans = 1000;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
    int endOfDataAt = -1; // output row at which the data ran out, if it did
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    err->code = err->pub.msg_code;
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except the end of the data before the picture is
// complete: a truncated file is a damaged file. The decoder reads a little
// ahead, so the end of a file that only lacks its end-of-image marker is met
// while the last rows are still being decoded; where the data ended is noted
// here and judged once the rows are out (see LoadFromFile).
void EmitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF && err->endOfDataAt < 0) {
        const auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (dinfo->output_height == 0) // still in the headers
            ErrorExit(cinfo);
        err->endOfDataAt = int(dinfo->output_scanline);
    }
}

void OutputMessage(j_common_ptr) {}

struct Progress
{
    jpeg_progress_mgr pub;
};

void ProgressMonitor(j_common_ptr cinfo)
{
    auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > MaxScans) {
        cinfo->err->msg_code = JWRN_BOGUS_PROGRESSION;
        ErrorExit(cinfo);
    }
}

// The compressed data, read from the file's descriptor a large block at a
// time, from its start (pread: the descriptor's own offset is left alone),
// with no stdio stream in between. libjpeg's own stdio source reads 4 KiB at
// a time, and its Huffman decoder takes its fast path only while a few
// kilobytes are left in the buffer (the rest of each block goes through the
// slow one): with a block this size, decodes at a reduced scale run 5 to 20 %
// faster (bench_decode, and the decode floor of bench_grid read the same
// way). The end of the file is met as by that source: an empty file is an
// error, data cut short ends with a warning and a made-up end-of-image marker.
struct BlockSource
{
    jpeg_source_mgr pub;
    int fd = -1;
    qint64 offset = 0;
    // Not cleared when made (a block of the file is read into it before any
    // byte of it is used): clearing it cost some 0.4 % of the processor time
    // of a folder of small pictures.
    std::unique_ptr<JOCTET[]> buffer;
    size_t bufferSize = 0;
    bool startOfFile = true;
    // Past the end, libjpeg asks again and again on a damaged stream (two
    // bytes of end marker each time): the file is not read again.
    bool atEnd = false;
};

constexpr size_t SourceBlockBytes = size_t(64) << 10;

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<BlockSource *>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto *src = reinterpret_cast<BlockSource *>(cinfo->src);
    ssize_t got = 0;
    while (!src->atEnd) {
        got = ::pread(src->fd, src->buffer.get(), src->bufferSize, off_t(src->offset));
        if (got >= 0 || errno != EINTR)
            break;
    }
    src->atEnd = got <= 0;
    // A read error ends the data, as it does for the stdio source.
    size_t n = got > 0 ? size_t(got) : 0;
    src->offset += qint64(n);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = JOCTET(0xFF);
        src->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    }
    src->pub.next_input_byte = src->buffer.get();
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr *src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

TExifFacts JpegExif(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return ReadExif(m->data, m->data_length);
    return {};
}

// The conversion of the picture's colours into sRGB: by its ICC profile (the
// APP2 "ICC_PROFILE" markers, put together by libjpeg in their sequence
// order), else for an RGB picture by the EXIF camera file rule; null for a
// picture in sRGB or one whose profile is ignored.
TColourConversionPtr JpegConversion(j_decompress_ptr cinfo, bool adobeRGB, TColourLayout layout)
{
    JOCTET *icc = nullptr;
    unsigned int iccSize = 0;
    if (jpeg_read_icc_profile(cinfo, &icc, &iccSize) && icc) {
        TColourConversionPtr conversion = ConversionFromIcc(
            QByteArrayView(reinterpret_cast<const char *>(icc), qsizetype(iccSize)), layout);
        std::free(icc);
        return conversion;
    }
    if (adobeRGB && layout == TColourLayout::Rgb)
        return AdobeRGBConversion(layout);
    return nullptr;
}

// Everything the decoding touches lives here, created before the setjmp.
struct Decoder
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    Progress progress;
    BlockSource source;
    qint64 fileSize = 0;
    QImage image;
    std::vector<JSAMPLE> cmykLine;
    bool created = false;
    int orientation = 1;
    int scale = 1;
    TColourConversionPtr conversion;
    JDIMENSION fullWidth = 0, fullHeight = 0;
    // After image, so that it stops before the pixels it converts go.
    TFollowingConversion following;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

[[noreturn]] void ThrowCode(int code)
{
    throw EJPEG(QStringLiteral("Erreur JPEG #%1").arg(code));
}

} // namespace

int TJPEGImage::ScaleDenominator(QSize fullUpright, QSize shownWithin)
{
    if (!shownWithin.isValid() || shownWithin.isEmpty() || fullUpright.isEmpty())
        return 1;
    if (fullUpright.width() <= shownWithin.width() && fullUpright.height() <= shownWithin.height())
        return 1;
    const QSize fitted = fullUpright.scaled(shownWithin, Qt::KeepAspectRatio);
    for (int d : {8, 4, 2}) {
        // libjpeg rounds the scaled sides up.
        const qint64 w = (qint64(fullUpright.width()) + d - 1) / d;
        const qint64 h = (qint64(fullUpright.height()) + d - 1) / d;
        if (w >= fitted.width() && h >= fitted.height())
            return d;
    }
    return 1;
}

void TJPEGImage::LoadFromFile(const TPictureFile &file, QSize shownWithin)
{
    auto d = std::make_unique<Decoder>();
    if (file.Descriptor < 0)
        ThrowCode(JERR_FILE_READ);
    d->fileSize = file.Size;

    jpeg_decompress_struct &cinfo = d->cinfo;
    cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = ErrorExit;
    d->err.pub.emit_message = EmitMessage;
    d->err.pub.output_message = OutputMessage;

    enum Outcome { Decoded, Failed, TooLarge, TooLittleData };
    volatile Outcome outcome = Failed;
    if (setjmp(d->err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        d->created = true;
        // libjpeg's own memory (a progressive picture's coefficients, the
        // buffers of a multi-scan one) stays within what the largest allowed
        // picture needs; beyond it, libjpeg fails instead of allocating.
        cinfo.mem->max_memory_to_use = long(MaxDecodePixels) * 4;
        d->progress.pub.progress_monitor = ProgressMonitor;
        cinfo.progress = &d->progress.pub;
        // No larger than the file (a small picture's block stays in the heap).
        d->source.bufferSize = size_t(std::clamp<qint64>(d->fileSize, 2, qint64(SourceBlockBytes)));
        d->source.buffer = std::make_unique_for_overwrite<JOCTET[]>(d->source.bufferSize);
        d->source.fd = file.Descriptor;
        d->source.pub.init_source = InitSource;
        d->source.pub.fill_input_buffer = FillInputBuffer;
        d->source.pub.skip_input_data = SkipInputData;
        d->source.pub.resync_to_restart = jpeg_resync_to_restart;
        d->source.pub.term_source = TermSource;
        d->source.pub.bytes_in_buffer = 0;
        d->source.pub.next_input_byte = nullptr;
        cinfo.src = &d->source.pub;
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF); // ICC profiles
        jpeg_read_header(&cinfo, TRUE);

        d->fullWidth = cinfo.image_width;
        d->fullHeight = cinfo.image_height;
        if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
            outcome = TooLarge;
        } else if (!DataCanHold(qint64(cinfo.image_width) * cinfo.image_height, d->fileSize,
                                cinfo.arith_code ? 16384.0 : 512.0)) {
            // Huffman coding takes at least one bit for each 8 x 8 block
            // (its DC code); arithmetic coding can do better, but not beyond
            // the bound here. libjpeg forgives a picture cut short by a
            // marker and makes the rest grey: without this, a few bytes could
            // keep it busy with hundreds of megapixels.
            outcome = TooLittleData;
        } else {
            const TExifFacts exif = JpegExif(&cinfo);
            d->orientation = exif.Orientation;
            const QSize upright = UprightSize(QSize(int(cinfo.image_width), int(cinfo.image_height)), d->orientation);
            d->scale = TJPEGImage::ScaleDenominator(upright, shownWithin);
            cinfo.scale_num = 1;
            cinfo.scale_denom = unsigned(d->scale);

            const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
            // Adobe writes CMYK inverted.
            const bool inverted = cinfo.saw_Adobe_marker;
            const TColourLayout layout = cmyk ? (inverted ? TColourLayout::Cmyk8Inverted : TColourLayout::Cmyk8)
                                         : cinfo.jpeg_color_space == JCS_GRAYSCALE ? TColourLayout::GreyInRgb
                                                                                   : TColourLayout::Rgb;
            d->conversion = JpegConversion(&cinfo, exif.AdobeRGB, layout);
            if (cmyk)
                cinfo.out_color_space = JCS_CMYK;
            else
                cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            // The picture at its decoded scale, and for a progressive file
            // libjpeg's coefficients of the whole picture (2 bytes each),
            // which it reads in before it gives the first row.
            jpeg_calc_output_dimensions(&cinfo);
            BeforeWholePicture(PictureBytes(cinfo.output_width, cinfo.output_height, 4)
                               + (cinfo.progressive_mode ? PictureBytes(cinfo.image_width, cinfo.image_height,
                                                                        2 * cinfo.num_components) : 0));
            jpeg_start_decompress(&cinfo);

            d->image = NewDecodedPicture(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
            if (d->image.isNull()) {
                cinfo.err->msg_code = JERR_OUT_OF_MEMORY;
                ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
            }
            if (cmyk)
                d->cmykLine.resize(size_t(cinfo.output_width) * 4);
            else
                d->following.Start(d->conversion.get(), d->image);
            while (cinfo.output_scanline < cinfo.output_height) {
                const int y = int(cinfo.output_scanline);
                if (!cmyk) {
                    JSAMPROW row = d->image.scanLine(y);
                    jpeg_read_scanlines(&cinfo, &row, 1);
                    d->following.Decoded(int(cinfo.output_scanline));
                    continue;
                }
                JSAMPROW row = d->cmykLine.data();
                jpeg_read_scanlines(&cinfo, &row, 1);
                QRgb *out = reinterpret_cast<QRgb *>(d->image.scanLine(y));
                if (d->conversion) {
                    ConvertRow(*d->conversion, row, out, int(cinfo.output_width));
                    continue;
                }
                for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                    int c = row[4 * x], m = row[4 * x + 1], yy = row[4 * x + 2], k = row[4 * x + 3];
                    if (!inverted) {
                        c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k;
                    }
                    out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
                }
            }
            // Data that ran out more than two rows of blocks before the
            // bottom means rows are missing.
            const int blockRows = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
            if (d->err.endOfDataAt >= 0 && int(cinfo.output_height) - d->err.endOfDataAt > 2 * blockRows) {
                cinfo.err->msg_code = JWRN_JPEG_EOF;
                ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
            }
            jpeg_finish_decompress(&cinfo);
            outcome = Decoded;
        }
    }
    if (outcome == TooLarge)
        throw EJPEG(TooLargeTextFr(d->fullWidth, d->fullHeight));
    if (outcome == TooLittleData)
        ThrowCode(JWRN_JPEG_EOF); // as a file cut short
    if (outcome != Decoded)
        ThrowCode(d->err.code);

    // At the size decoded: after a reduced decode, far fewer pixels. (CMYK
    // was converted row by row above; a large picture's rows were followed.)
    if (d->following.Started())
        d->following.Finish();
    else
        ConvertPixels(d->conversion.get(), d->image);
    const QSize full = UprightSize(QSize(int(d->fullWidth), int(d->fullHeight)), d->orientation);
    QImage upright = Upright(std::move(d->image), d->orientation);
    FScale = d->scale;
    SetImage(FinishPixels(std::move(upright)), full.width(), full.height());
}

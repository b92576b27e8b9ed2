/*
 * Decodes a JPEG from memory with libjpeg, row by row, into grey or RGB rows. The constructor
 * reads the header and saves APP1 and APP2 markers, so exifBlock and iccProfile can be asked for
 * before decoding. start then fixes the output colour space and an optional downscale and begins
 * decompression. After that, outputSize, channels and workingRowBytes describe the rows that
 * readRows fills. Libjpeg calls that can fail run inside the guard, whose error handler is
 * installed first.
 */
#include "core/imaging/jpeg_decoder.h"

#include "core/imaging/jpeg_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zorvek::imaging {

namespace {

// Real encoders write at most a few dozen scans; see JpegGuard::limitScans.
constexpr int kMaxScans = 500;

// APP1 carries EXIF, APP2 the ICC profile chunks.
constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
// The largest length a marker segment can hold, so saved markers are never cut short.
constexpr unsigned kMaxMarkerLength = 0xFFFF;

// CMYK to RGB without a colour-management engine: each channel is the product of the ink's and
// black's complements. Adobe (Photoshop) files store the channels inverted, i.e. the complements
// themselves. Converts in place: pixel x's three outputs never reach byte 4(x+1) still to be read.
void cmykToRgb(std::uint8_t* row, std::size_t width, bool inverted) {
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* in = row + 4 * x;
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        // Plain CMYK stores ink amounts, so they are complemented first: K stored as 128 becomes
        // 127 and C stored as 0 becomes 255, giving red (255*127+127)/255 = 127.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        std::uint8_t* out = row + 3 * x;
        // Adding 127 rounds to nearest: complements 255 and 255 give (65025+127)/255 = 255.
        out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

} // namespace

// Holds the libjpeg structure with its guard. created records whether jpeg_create_decompress
// finished, so the destructor destroys only a structure that exists. rows keeps the row pointers
// of the last readRows.
struct JpegDecoder::State {
    JpegGuard guard;
    jpeg_decompress_struct info{};
    bool created = false;
    bool cmyk = false;
    bool invertedCmyk = false;
    std::vector<JSAMPROW> rows;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (created)
            jpeg_destroy_decompress(&info);
    }

    j_common_ptr common() { return reinterpret_cast<j_common_ptr>(&info); }
};

JpegDecoder::JpegDecoder(const std::uint8_t* data, std::size_t size)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    // The error manager is set before the structure is created, so a failure during creation
    // already goes through the guard.
    s.info.err = s.guard.install(*s.common());
    s.guard.guarded([&s] {
        jpeg_create_decompress(&s.info);
        s.created = true;
    });
    // Set up after creation and before any data is read.
    s.guard.limitScans(s.info, kMaxScans);
    s.guard.guarded([&s, data, size] {
        jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
        // Markers must be registered before jpeg_read_header, which is where they are saved.
        jpeg_save_markers(&s.info, kApp1, kMaxMarkerLength);
        jpeg_save_markers(&s.info, kApp2, kMaxMarkerLength);
        if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK)
            s.guard.fail("JPEG: the data holds tables but no image");
    });
}

JpegDecoder::~JpegDecoder() = default;

PixelSize JpegDecoder::size() const {
    return {static_cast<int>(m_state->info.image_width),
            static_cast<int>(m_state->info.image_height)};
}

std::vector<std::uint8_t> JpegDecoder::exifBlock() {
    // sizeof counts the literal's own terminating null, so six bytes are compared: Exif and two
    // zero bytes.
    static constexpr char header[] = "Exif\0";
    for (jpeg_saved_marker_ptr marker = m_state->info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == kApp1 && marker->data_length >= sizeof header &&
            std::memcmp(marker->data, header, sizeof header) == 0)
            return {marker->data, marker->data + marker->data_length};
    }
    return {};
}

std::vector<std::uint8_t> JpegDecoder::iccProfile() {
    State& s = *m_state;
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    // A broken chunk sequence is only a warning: the photo then simply has no profile.
    s.guard.guarded([&] {
        if (!jpeg_read_icc_profile(&s.info, &profile, &length)) {
            profile = nullptr;
            length = 0;
        }
    });
    // Copied before the buffer is freed; a failed read left null and 0, giving an empty vector.
    std::vector<std::uint8_t> result(profile, profile + length);
    std::free(profile);
    return result;
}

void JpegDecoder::start(PixelSize atLeast) {
    State& s = *m_state;
    // Grey stays one channel. CMYK and YCCK are decoded as CMYK and turned into RGB by readRows.
    // Every other space is converted to RGB by libjpeg.
    switch (s.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s.info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s.info.out_color_space = JCS_CMYK;
        s.cmyk = true;
        // An Adobe marker means the channels are stored inverted.
        s.invertedCmyk = s.info.saw_Adobe_marker != 0;
        break;
    default:
        s.info.out_color_space = JCS_RGB;
        break;
    }
    s.guard.guarded([&s, atLeast] {
        s.info.dct_method = JDCT_ISLOW;
        // An empty atLeast keeps the full size.
        if (atLeast.width > 0 && atLeast.height > 0) {
            static constexpr unsigned denominators[] = {8, 4, 2};
            // Tries 1/8, 1/4 and 1/2 and keeps the first whose output still covers atLeast; when
            // none does, the scale is 1. For 4000x3000 with atLeast 512x384, 1/8 gives 500x375,
            // too small, and 1/4 gives 1000x750, which is kept.
            for (const unsigned denominator : denominators) {
                s.info.scale_num = 1;
                s.info.scale_denom = denominator;
                jpeg_calc_output_dimensions(&s.info);
                if (static_cast<int>(s.info.output_width) >= atLeast.width &&
                    static_cast<int>(s.info.output_height) >= atLeast.height)
                    break;
                // Reset so that leaving the loop without a match decodes at full size.
                s.info.scale_denom = 1;
            }
        }
        // jpeg_start_decompress works the output dimensions out again from the final scale.
        jpeg_start_decompress(&s.info);
    });
}

PixelSize JpegDecoder::outputSize() const {
    return {static_cast<int>(m_state->info.output_width),
            static_cast<int>(m_state->info.output_height)};
}

int JpegDecoder::channels() const {
    // CMYK rows leave readRows as RGB, so 3 is reported although libjpeg delivers 4.
    return m_state->cmyk ? 3 : m_state->info.output_components;
}

// Uses libjpeg's own component count, which is 4 for CMYK, so each row holds the unconverted
// pixels before they are packed down in place.
std::size_t JpegDecoder::workingRowBytes() const {
    return static_cast<std::size_t>(m_state->info.output_width) *
           static_cast<std::size_t>(m_state->info.output_components);
}

int JpegDecoder::readRows(std::uint8_t* buffer, std::size_t stride, int maxRows) {
    State& s = *m_state;
    // Clamped to the rows libjpeg has still to deliver; once all are read this returns 0.
    const auto left = static_cast<int>(s.info.output_height - s.info.output_scanline);
    const int wanted = std::min(maxRows, left);
    if (wanted <= 0)
        return 0;
    s.rows.resize(static_cast<std::size_t>(wanted));
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        s.rows[i] = buffer + i * stride;
    int done = 0;
    s.guard.guarded([&] {
        // jpeg_read_scanlines may return fewer rows than asked, so it is called until all are in;
        // a call that returns none ends the decode as a failure.
        while (done < wanted) {
            const JDIMENSION got = jpeg_read_scanlines(&s.info, s.rows.data() + done,
                                                       static_cast<JDIMENSION>(wanted - done));
            if (got == 0)
                s.guard.fail("JPEG: the decoder stopped before the last row");
            done += static_cast<int>(got);
        }
    });
    // Conversion runs after decoding, on just the rows filled by this call.
    if (s.cmyk) {
        for (int i = 0; i < done; ++i)
            cmykToRgb(s.rows[static_cast<std::size_t>(i)], s.info.output_width, s.invertedCmyk);
    }
    return done;
}

} // namespace zorvek::imaging

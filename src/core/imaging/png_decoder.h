#pragma once

#include "core/imaging/row_decoder.h"

#include <memory>

struct spng_ctx;

namespace zorvek::imaging {

// libspng decoding of every PNG kind (palette, grey, 16-bit, alpha, interlaced) to RGB rows.
// Transparency is composited onto white, the way the photo looks on a light page, rather than
// dropped (which would show whatever colour an encoder left under fully transparent pixels).
// The constructor reads the header; every failure is an ImagingError. A broken CRC fails a
// critical chunk; an ancillary chunk with a broken CRC is skipped.
class PngDecoder final : public RowDecoder {
public:
    PngDecoder(const std::uint8_t* data, std::size_t size);
    ~PngDecoder() override;
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    PixelSize size() const override;
    std::vector<std::uint8_t> exifBlock() override;
    std::vector<std::uint8_t> iccProfile() override;

    void start(PixelSize atLeast) override;
    PixelSize outputSize() const override { return size(); }
    int channels() const override { return 3; }
    std::size_t workingRowBytes() const override;
    int readRows(std::uint8_t* buffer, std::size_t stride, int maxRows) override;

private:
    struct ContextDeleter {
        void operator()(spng_ctx* context) const;
    };

    void check(int code) const;

    std::unique_ptr<spng_ctx, ContextDeleter> m_context;
    int m_width = 0;
    int m_height = 0;
    bool m_interlaced = false;
    bool m_alpha = false;
    int m_row = 0;
    // Adam7 images arrive pass by pass, so they are decoded whole before rows are handed out.
    std::unique_ptr<std::uint8_t[]> m_whole;
};

} // namespace zorvek::imaging

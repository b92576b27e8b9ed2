#pragma once

#include "core/imaging/row_decoder.h"

#include <memory>

namespace zorvek::imaging {

// libjpeg-turbo decoding of grey, YCbCr/RGB and CMYK/YCCK (Adobe-inverted or plain) JPEGs,
// baseline or progressive, to grey or RGB rows. The constructor reads the header and the APP1 and
// APP2 markers; every failure is an ImagingError.
class JpegDecoder final : public RowDecoder {
public:
    JpegDecoder(const std::uint8_t* data, std::size_t size);
    ~JpegDecoder() override;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    PixelSize size() const override;
    std::vector<std::uint8_t> exifBlock() override;
    std::vector<std::uint8_t> iccProfile() override;

    // Uses libjpeg's DCT-domain scaling (1/2, 1/4, 1/8) when the scaled image still covers
    // `atLeast`.
    void start(PixelSize atLeast) override;
    PixelSize outputSize() const override;
    int channels() const override;
    std::size_t workingRowBytes() const override;
    int readRows(std::uint8_t* buffer, std::size_t stride, int maxRows) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zorvek::imaging

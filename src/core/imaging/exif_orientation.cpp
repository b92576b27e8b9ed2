/*
 * Reads and resets the Orientation tag of an EXIF block that starts with the six-byte header.
 * Reading goes through libexif with its repairing options turned off, so the block is parsed as
 * found. Resetting walks the first TIFF directory by hand through TiffBytes, which checks each
 * range against the block and reads and writes integers in the block's own byte order. Only the
 * value bytes of matching entries are changed.
 */
#include "core/imaging/exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace zorvek::imaging {

namespace {

constexpr std::size_t kHeaderSize = 6; // "Exif\0\0"
// Tag 274, and the TIFF type codes of 16-bit and 32-bit unsigned values.
constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShort = 3;
constexpr unsigned kLong = 4;

bool hasExifHeader(std::span<const std::uint8_t> block) {
    return block.size() >= kHeaderSize && std::memcmp(block.data(), "Exif\0\0", kHeaderSize) == 0;
}

// Lets unique_ptr drop its reference with exif_data_unref, so the parsed data is released on every
// return path.
struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Bounded reads and writes of TIFF integers in the block's byte order.
class TiffBytes {
public:
    TiffBytes(std::uint8_t* data, std::size_t size, bool littleEndian)
        : m_data(data)
        , m_size(size)
        , m_little(littleEndian) {}

    // Written as a subtraction so a huge offset cannot wrap: with size 100, fits(96, 4) holds and
    // fits(97, 4) does not.
    bool fits(std::size_t offset, std::size_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    // Callers must have checked fits for two bytes first. Bytes 0x12 0x34 give 0x3412
    // little-endian and 0x1234 big-endian.
    unsigned u16(std::size_t at) const {
        const unsigned first = m_data[at];
        const unsigned second = m_data[at + 1];
        return m_little ? first | second << 8 : first << 8 | second;
    }
    std::uint32_t u32(std::size_t at) const {
        // The halves come from the order's low and high positions: big-endian 00 00 00 01 gives
        // low 1 from byte 2 and high 0 from byte 0.
        const std::uint32_t low = u16(m_little ? at : at + 2);
        const std::uint32_t high = u16(m_little ? at + 2 : at);
        return high << 16 | low;
    }
    void putU16(std::size_t at, unsigned value) {
        m_data[m_little ? at : at + 1] = static_cast<std::uint8_t>(value & 0xFF);
        m_data[m_little ? at + 1 : at] = static_cast<std::uint8_t>(value >> 8);
    }
    void putU32(std::size_t at, std::uint32_t value) {
        putU16(m_little ? at : at + 2, value & 0xFFFF);
        putU16(m_little ? at + 2 : at, value >> 16);
    }

private:
    std::uint8_t* m_data;
    std::size_t m_size;
    bool m_little;
};

} // namespace

std::optional<int> readExifOrientation(std::span<const std::uint8_t> block) {
    // libexif takes the length as unsigned int, so larger blocks are refused rather than cut
    // short.
    if (!hasExifHeader(block) || block.size() > 0xFFFFFFFFu)
        return std::nullopt;
    std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new());
    if (!data)
        return std::nullopt;
    // Read the block as it is: no dropping of unknown tags, no "fixing" by adding or changing
    // entries, no maker-note rewriting.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), block.data(), static_cast<unsigned int>(block.size()));

    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Only a single value is accepted; an entry with several components gives no orientation.
    if (entry == nullptr || entry->data == nullptr || entry->components != 1)
        return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
        const ExifLong value = exif_get_long(entry->data, order);
        // A LONG too large for 16 bits yields 0 instead of a truncated value.
        return value > 0xFFFF ? 0 : static_cast<int>(value);
    }
    return std::nullopt;
}

bool resetExifOrientation(std::span<std::uint8_t> block) {
    // Six header bytes plus the eight-byte TIFF header: byte order, magic number and the offset of
    // IFD0.
    if (!hasExifHeader(block) || block.size() < kHeaderSize + 8)
        return false;
    std::uint8_t* tiff = block.data() + kHeaderSize;
    const std::size_t size = block.size() - kHeaderSize;
    bool little = false;
    if (std::memcmp(tiff, "II", 2) == 0)
        little = true;
    else if (std::memcmp(tiff, "MM", 2) != 0)
        return false;
    TiffBytes bytes(tiff, size, little);

    // Offsets count from the start of the TIFF data, not of the block, which is why TiffBytes is
    // based at tiff.
    const std::size_t directory = bytes.u32(4);
    if (!bytes.fits(directory, 2))
        return false;
    const unsigned entries = bytes.u16(directory);
    bool written = false;
    for (unsigned i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after the 2-byte count: entry 3 of a directory at offset 8
        // starts at 8 + 2 + 36 = 46.
        const std::size_t entry = directory + 2 + std::size_t{12} * i;
        if (!bytes.fits(entry, 12))
            break;
        // One value of type SHORT or LONG sits in the entry itself, at byte 8.
        if (bytes.u16(entry) != kOrientationTag || bytes.u32(entry + 4) != 1)
            continue;
        // Entries of any other type are left alone and do not count as written.
        const unsigned type = bytes.u16(entry + 2);
        if (type == kShort) {
            bytes.putU16(entry + 8, 1);
            written = true;
        } else if (type == kLong) {
            bytes.putU32(entry + 8, 1);
            written = true;
        }
    }
    // Every matching entry is rewritten, not only the first; true when at least one was.
    return written;
}

} // namespace zorvek::imaging

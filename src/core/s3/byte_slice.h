#pragma once

#include <QByteArray>

#include <memory>
#include <stdexcept>

namespace zorvek {

// A range of a shared, immutable buffer: a multipart upload's part is a slice of the photo's
// bytes, sent without copying them. The slice keeps the buffer alive, so a request holding one
// may outlive whoever made it.
class ByteSlice {
public:
    ByteSlice(std::shared_ptr<const QByteArray> buffer, qsizetype offset, qsizetype length)
        : m_buffer(std::move(buffer))
        , m_offset(offset)
        , m_length(length) {
        if (!m_buffer || offset < 0 || length < 0 || offset > m_buffer->size() ||
            length > m_buffer->size() - offset)
            throw std::out_of_range("ByteSlice: the range lies outside the buffer");
    }

    qsizetype size() const noexcept { return m_length; }

    // The bytes as a QByteArray that refers to the buffer's memory (QByteArray::fromRawData):
    // valid only while this slice, or a copy of it, is alive.
    QByteArray bytes() const {
        return QByteArray::fromRawData(m_buffer->constData() + m_offset, m_length);
    }

private:
    std::shared_ptr<const QByteArray> m_buffer;
    qsizetype m_offset;
    qsizetype m_length;
};

} // namespace zorvek

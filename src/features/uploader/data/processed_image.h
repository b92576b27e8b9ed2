#pragma once

#include <QByteArray>

namespace zorvek {

// A photo scaled to its album's limit and re-encoded: the JPEG bytes to upload in place of the
// original file.
struct ProcessedImage {
    QByteArray bytes;
};

} // namespace zorvek

/*
 * Compares sha256 with fixed digests, and with Qt's QCryptographicHash over random data of every
 * length from several starting offsets.
 */
#include "core/utils/sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

// A fixed seed gives the same bytes on each run, so a failing size and offset can be reproduced.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray reference(QByteArrayView data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

TEST(Sha256Test, StandardVectors) {
    struct Case {
        QByteArray input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sha256(c.input).toHex(), QByteArray(c.digest)) << c.input.left(20).constData();
}

// Every length across the padding's edges (55, 56, 63, 64 bytes into the last block), from any
// alignment in memory, and an upload-sized body.
TEST(Sha256Test, MatchesTheReferenceAtEveryLengthAndOffset) {
    const QByteArray bytes = randomBytes(300, 21);
    // Offsets 1 and 7 start the view off any word boundary; with offset 7 the sizes run from 0 to
    // 293.
    for (qsizetype offset : {0, 1, 7}) {
        for (qsizetype size = 0; offset + size <= bytes.size(); ++size) {
            const QByteArrayView view(bytes.constData() + offset, size);
            // ASSERT stops at the first mismatch instead of reporting hundreds of them.
            ASSERT_EQ(sha256(view), reference(view)) << "offset " << offset << ", size " << size;
        }
    }
    // 5 MiB is a whole number of 64-byte blocks, so the extra 3 bytes leave a short final block.
    const QByteArray body = randomBytes(5 * 1024 * 1024 + 3, 22);
    EXPECT_EQ(sha256(body), reference(body));
}

} // namespace
} // namespace zorvek

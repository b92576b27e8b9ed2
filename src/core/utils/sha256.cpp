/*
 * Computes a SHA-256 digest in one call through OpenSSL's EVP interface, throwing rather than
 * returning an incomplete digest.
 */
#include "core/utils/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zorvek {

QByteArray sha256(QByteArrayView data) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; the length check guards the fixed 32-byte buffer.
    if (EVP_Digest(data.data(), static_cast<std::size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != 32)
        throw std::runtime_error("SHA-256 could not be computed");
    return digest;
}

} // namespace zorvek

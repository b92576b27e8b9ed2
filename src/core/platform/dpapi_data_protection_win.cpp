/*
 * Seals values with the current user's Windows DPAPI and opens them again: protect returns the
 * prefixed, wrapped blob, and unprotect returns the plain bytes. Both directions build the same
 * entropy blob and a borrowed input blob, then call CryptProtectData or CryptUnprotectData with UI
 * forbidden. The result comes back through LocalBlob, which wipes and frees the buffer Windows
 * allocated. Sizes are checked against DWORD first.
 */
#include "core/platform/app_paths.h"
#include "core/platform/data_protection_error.h"
#include "core/platform/dpapi_data_protection.h"
#include "core/platform/platform_log.h"
#include "core/platform/windows_headers.h"

#include <wincrypt.h>

#include <limits>
#include <string>

namespace zorvek {

namespace {

constexpr QByteArrayView prefix = "zvd1:";

// Not a secret: it keeps other programs of the same user from unprotecting our values with a
// bare CryptUnprotectData call.
constexpr char entropyText[] = "Zorvek Uploader token protection v1";

DATA_BLOB entropyBlob() {
    DATA_BLOB blob{};
    // The trailing NUL is left out, so the entropy is exactly the text's characters; any change to
    // this text makes every value protected before it fail to unprotect.
    blob.cbData = static_cast<DWORD>(sizeof(entropyText) - 1);
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(entropyText));
    return blob;
}

// DPAPI only reads its input blob; the API just is not const-correct.
DATA_BLOB inputBlob(const QByteArray& bytes) {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return blob;
}

// Owns the buffer DPAPI allocates for its output; not copyable, so it is wiped and freed exactly
// once on every path, the throwing ones included.
class LocalBlob {
public:
    LocalBlob() = default;
    ~LocalBlob() {
        if (blob.pbData != nullptr) {
            // Wiped before freeing because after unprotect it holds the plain value.
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;

    QByteArray bytes() const {
        return QByteArray(reinterpret_cast<const char*>(blob.pbData),
                          static_cast<qsizetype>(blob.cbData));
    }

    DATA_BLOB blob{};
};

// DATA_BLOB lengths are DWORDs, so a size of 2^32 would wrap to 0 in inputBlob's cast; such sizes
// and negative ones are refused first.
bool fitsDword(qsizetype size) {
    return size >= 0 && static_cast<unsigned long long>(size) <= std::numeric_limits<DWORD>::max();
}

} // namespace

QByteArray DpapiDataProtection::protect(const QByteArray& plain) {
    if (!fitsDword(plain.size()))
        throw DataProtectionError("Value too large to protect");
    DATA_BLOB in = inputBlob(plain);
    DATA_BLOB entropy = entropyBlob();
    LocalBlob out;
    if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob)) {
        throw DataProtectionError("CryptProtectData failed with error " +
                                  std::to_string(GetLastError()));
    }
    return wrap(prefix, out.bytes());
}

std::optional<QByteArray> DpapiDataProtection::unprotect(const QByteArray& stored) {
    const std::optional<QByteArray> sealed = unwrap(prefix, stored);
    if (!sealed)
        return std::nullopt;
    if (!fitsDword(sealed->size()))
        return refuse("it is too large");

    DATA_BLOB in = inputBlob(*sealed);
    DATA_BLOB entropy = entropyBlob();
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob)) {
        // A value sealed by another user or with other entropy ends here; it is logged and
        // reported as absent rather than thrown.
        qCWarning(lcPlatform) << "Protected value rejected: CryptUnprotectData failed with error"
                              << GetLastError();
        return std::nullopt;
    }
    return out.bytes();
}

std::unique_ptr<DataProtection> createSystemDataProtection(const AppPaths& /*paths*/) {
    return std::make_unique<DpapiDataProtection>();
}

} // namespace zorvek

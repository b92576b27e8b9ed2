/*
 * Starts a downloaded installer on Windows only after Authenticode trusts it and its signer's name
 * equals the configured publisher. verifyAndStart opens the file, hands both the path and the open
 * handle to verifiedPublisher, and compares the returned name with
 * InstallerTrust::expectedPublisher. Only then does it call CreateProcessW on the same path, while
 * the handle is still held. Failures throw CodeSignatureError for an untrusted, unnamed or foreign
 * signature and std::runtime_error when the file cannot be opened or started.
 */
#include "core/platform/code_signature_error.h"
#include "core/platform/installer_launcher.h"
#include "core/platform/windows_headers.h"

#include <QDir>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {

namespace {

std::string windowsError(const char* what, DWORD error) {
    return std::string(what) + " (Windows error " + std::to_string(error) + ")";
}

// Closes the handle when the scope ends, so the installer stays locked against writes and deletes
// from opening until verifyAndStart returns or throws; a failed open leaves INVALID_HANDLE_VALUE,
// which is never closed.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : m_handle(handle) {}
    ~FileHandle() {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Authenticode's verdict on the open file and, when it trusts the file, the signer's name as
// Windows shows it (the certificate's simple display name). The verification state is always
// released again.
QString verifiedPublisher(const std::wstring& path, HANDLE file) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;

    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // VERIFY keeps provider state in hWVTStateData so the signer can be read afterwards; that
    // state must be released by the CLOSE call below, which is why the throws wait until after it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window, together with WTD_UI_NONE, means no prompt is ever shown
    // to the user.
    const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    QString publisher;
    if (verdict == ERROR_SUCCESS) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        // Signer 0 and certificate 0 of its chain are the certificate that signed the file itself,
        // the one whose name is compared with the configured publisher.
        CRYPT_PROVIDER_SGNR* signer =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* certificate =
            signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (certificate && certificate->pCert) {
            // Called first without a buffer to learn the length in characters, terminating NUL
            // included; a zero result still gets a one-element buffer so name.data() is valid.
            const DWORD size = CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE,
                                                  0, nullptr, nullptr, 0);
            std::vector<wchar_t> name(size > 0 ? size : 1);
            CertGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                               name.data(), static_cast<DWORD>(name.size()));
            publisher = QString::fromWCharArray(name.data());
        }
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    if (verdict != ERROR_SUCCESS)
        throw CodeSignatureError(
            windowsError("the installer's signature is not trusted", static_cast<DWORD>(verdict)));
    // Refusing an empty name here means a missing signer or certificate, or an empty expected
    // publisher, can never pass the comparison.
    if (publisher.isEmpty())
        throw CodeSignatureError("the installer's signer has no name");
    return publisher;
}

class WindowsInstallerLauncher final : public InstallerLauncher {
public:
    explicit WindowsInstallerLauncher(InstallerTrust trust)
        : m_trust(std::move(trust)) {}

    QString detachedSignatureSuffix() const override { return {}; }

    void verifyAndStart(const QString& path) override {
        const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
        // Held open without write or delete sharing until the process runs: the bytes that
        // WinVerifyTrust read are the ones CreateProcess starts.
        FileHandle file(CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE)
            throw std::runtime_error(windowsError("cannot open the installer", GetLastError()));

        const QString publisher = verifiedPublisher(native, file.get());
        // Whole-name, case-sensitive comparison.
        if (publisher != m_trust.expectedPublisher)
            throw CodeSignatureError("the installer is signed by \"" + publisher.toStdString() +
                                     "\", not by the expected publisher \"" +
                                     m_trust.expectedPublisher.toStdString() + '"');

        // The path is quoted as argument zero so spaces in it do not split the command line;
        // CreateProcessW may write into this buffer, hence a mutable string.
        std::wstring commandLine = L"\"" + native + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // No handles are inherited, and the installer gets its own process group, so a console
        // Ctrl+C aimed at this program does not reach it.
        if (!CreateProcessW(native.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                            CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
            throw std::runtime_error(windowsError("cannot start the installer", GetLastError()));
        // Both handles are closed at once because the installer is not waited for; the file handle
        // is released only when this method returns.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

private:
    InstallerTrust m_trust;
};

} // namespace

std::unique_ptr<InstallerLauncher> createSystemInstallerLauncher(InstallerTrust trust) {
    return std::make_unique<WindowsInstallerLauncher>(std::move(trust));
}

} // namespace zorvek

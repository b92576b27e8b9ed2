/*
 * On Windows, the system browser hands the URL to the shell, and createSystemBrowser returns this
 * implementation.
 */
#include "core/platform/shell_browser.h"
#include "core/platform/windows_headers.h"

#include <shellapi.h>

#include <string>

namespace zorvek {

bool ShellBrowser::launch(const QUrl& url) {
    // FullyEncoded percent-encodes the address before it is converted to a wide string for the
    // shell.
    const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value greater than 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::unique_ptr<Browser> createSystemBrowser() {
    return std::make_unique<ShellBrowser>();
}

} // namespace zorvek

#include "core/platform/shell_browser.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// <windows.h> must come first: the other Windows headers build on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

namespace zorvek {

bool ShellBrowser::launch(const QUrl& url) {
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

#pragma once

// The one way platform sources include the Windows API: without the min/max macros that break
// std::min and Qt, and without the rarely used parts that slow every build. Headers such as
// <wincrypt.h> or <shellapi.h> build on it and are included after it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#pragma once

#include <windows.h>

// A kernel32 function looked up, not imported, so that the program still starts on a Windows
// that lacks it; null there.
template <typename Function> Function kernel_function(const char* name)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

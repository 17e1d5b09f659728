#pragma once

// A minimal check for the Windows-only tests, which run under Wine without Qt: each failed check
// prints where it failed, and the program's exit code counts the failures.

#include <windows.h>

#include <cstdio>

inline int &windowsCheckFailures()
{
    static int failures = 0;
    return failures;
}

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++windowsCheckFailures();                                                     \
        }                                                                                 \
    } while (false)

#define CHECK_DONE() (windowsCheckFailures() == 0 ? 0 : 1)

/** For the few checks that Wine cannot pass, because it lacks or does not enforce a feature. */
inline bool runsOnWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

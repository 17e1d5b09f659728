#pragma once

#include <string>

// Text at the edge of the Windows-only parts: Windows' own wording for an error code, and the
// conversions between the UTF-16 of Windows' APIs and the UTF-8 of our messages and files. No Qt here.

/** The system's text for `code` (a Win32 error), without its line break and full stop. */
std::string windowsErrorText(unsigned long code);

std::string utf8Of(const std::wstring &text);
/** Empty for text that is not valid UTF-8. */
std::wstring utf16Of(const std::string &text);

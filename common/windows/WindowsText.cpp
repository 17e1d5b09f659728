/*
 * Wraps the Windows calls that turn error codes into text and convert between UTF-8 and UTF-16.
 * Both conversions call the system twice, first to measure and then to fill a string of that size.
 */
#include "WindowsText.h"

#include <windows.h>

#include <memory>

namespace {

struct LocalFreer
{
    void operator()(void *memory) const { LocalFree(memory); }
};

} // namespace

// A code the system has no text for gives its number, such as "error 12345". Otherwise trailing
// line breaks and full stops go, so "Access is denied.\r\n" becomes "Access is denied" and fits
// inside a longer message.
std::string windowsErrorText(unsigned long code)
{
    char *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast; LocalFree must release it. IGNORE_INSERTS is needed because no arguments are
    // passed for placeholders such as %1.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   reinterpret_cast<char *>(&text), 0, nullptr);
    const std::unique_ptr<char, LocalFreer> owned(text);
    std::string message = text ? text : "error " + std::to_string(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// The length is passed explicitly, so no terminator is counted and embedded zeros survive. Empty
// text measures as 0 and skips the second call.
std::string utf8Of(const std::wstring &text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

std::wstring utf16Of(const std::string &text)
{
    // The flag makes invalid UTF-8 measure as 0 instead of being replaced by substitute
    // characters. The result is then empty, just as for empty input.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), out.data(), units);
    return out;
}

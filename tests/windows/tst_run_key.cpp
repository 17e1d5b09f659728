// The Run key entry, against Wine's registry: written, read back, replaced and removed.
#include "common/windows/RunKey.h"
#include "tests/windows/Check.h"

int main()
{
    const std::wstring name = L"Tarnwick VPN test";
    const std::wstring command = L"\"C:\\Program Files\\Tarnwick VPN\\tarnwick-tunneld.exe\" --restore-system-proxy";

    CHECK(readRunKeyEntry(name).empty());
    CHECK(writeRunKeyEntry(name, command).empty());
    CHECK(readRunKeyEntry(name) == command);
    CHECK(writeRunKeyEntry(name, L"other").empty());
    CHECK(readRunKeyEntry(name) == L"other");
    CHECK(removeRunKeyEntry(name).empty());
    CHECK(readRunKeyEntry(name).empty());
    CHECK(removeRunKeyEntry(name).empty()); // already gone
    return CHECK_DONE();
}

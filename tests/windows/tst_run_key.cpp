// Launch at login through the Run key, in Wine's registry: written, read back, replaced,
// removed, and removed again without failing.

#include "src/desktop/windows/RunKey.h"
#include "tests/windows/Check.h"

int main()
{
    const std::wstring name = L"Tarnwick VPN test entry";
    const std::wstring command = RunKey::commandFor(L"C:\\Program Files\\Tarnwick VPN\\tarnwick-vpn.exe");
    CHECK(command == L"\"C:\\Program Files\\Tarnwick VPN\\tarnwick-vpn.exe\"");

    CHECK(RunKey::remove(name).empty());
    CHECK(!RunKey::read(name));

    CHECK(RunKey::write(name, command).empty());
    CHECK(RunKey::read(name) == command);

    const std::wstring moved = RunKey::commandFor(L"D:\\Apps\\tarnwick-vpn.exe");
    CHECK(RunKey::write(name, moved).empty());
    CHECK(RunKey::read(name) == moved);

    CHECK(RunKey::remove(name).empty());
    CHECK(!RunKey::read(name));
    CHECK(RunKey::remove(name).empty());
    return CHECK_DONE();
}

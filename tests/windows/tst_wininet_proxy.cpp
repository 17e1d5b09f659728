// The WinINet proxy store, against Wine's WinINet: what connecting writes reads back, and the
// values saved before are written back. Wine keeps less than Windows (no bypass list, and the
// proxy type without "direct"), so the checks are on what both keep.
#include "tests/windows/Check.h"
#include "tunneld/systemproxy/windows/WinInetProxyBackend.h"

#include <windows.h>
#include <wininet.h>

int main()
{
    WinInetProxyBackend backend;
    const ProxyValues ours = backend.proxyValues({10801, 10808});
    std::string error;

    const auto before = backend.read(keysOf(ours), error);
    CHECK(before.has_value());
    CHECK(error.empty());

    CHECK(backend.write(ours).empty());
    const auto connected = backend.read(keysOf(ours), error);
    CHECK(connected && connected->at("flags") && std::stoul(*connected->at("flags")) & PROXY_TYPE_PROXY);
    CHECK(connected && connected->at("server") && connected->at("server")->find("127.0.0.1:10808") != std::string::npos);

    CHECK(backend.write(*before).empty());
    const auto restored = backend.read(keysOf(ours), error);
    CHECK(restored && restored->at("flags") == before->at("flags"));

    CHECK(backend.write({{"flags", "not a number"}}) == "Not a proxy type: not a number");
    CHECK(backend.write({{"colour", "blue"}}) == "Not a proxy key: colour");
    CHECK(!backend.read({"colour"}, error) && error == "Not a proxy key: colour");
    return CHECK_DONE();
}

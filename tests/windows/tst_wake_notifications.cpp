// The sleep and route notifications, under Wine: registering with both sources either succeeds
// or names the source that refused, and ending the listener unregisters without a callback left.
#include "common/windows/WakeNotifications.h"
#include "tests/windows/Check.h"

#include <atomic>

int main()
{
    std::atomic<int> told{0};
    {
        WakeNotifications notifications([&told](WakeNotifications::Event) { ++told; });
        const std::string error = notifications.start();
        CHECK(error.empty() || error.find("refused (error ") != std::string::npos);
    }
    CHECK(told == 0); // no sleep and no default route changed meanwhile
    return CHECK_DONE();
}

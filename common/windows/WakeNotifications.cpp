#include "WakeNotifications.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

namespace {

// From the Windows SDK's powrprof.h, which MinGW's headers lack.
constexpr DWORD deviceNotifyCallback = 2;

ULONG CALLBACK powerChanged(PVOID context, ULONG type, PVOID)
{
    // Sent on every resume, whether or not a user is at the keyboard.
    if (type == PBT_APMRESUMEAUTOMATIC)
        static_cast<const WakeNotifications *>(context)->tell(WakeNotifications::Event::Resumed);
    return ERROR_SUCCESS;
}

void WINAPI routeChanged(PVOID context, PMIB_IPFORWARD_ROW2 row, MIB_NOTIFICATION_TYPE type)
{
    // Only a default route moves the traffic elsewhere; the initial call reports nothing new.
    if (type != MibInitialNotification && row && row->DestinationPrefix.PrefixLength == 0)
        static_cast<const WakeNotifications *>(context)->tell(WakeNotifications::Event::NetworkChanged);
}

std::string errorText(const char *what, DWORD code)
{
    return std::string(what) + " refused (error " + std::to_string(code) + ")";
}

} // namespace

// DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS, which RegisterSuspendResumeNotification takes when its flags
// say DEVICE_NOTIFY_CALLBACK.
struct WakeNotifications::PowerParameters
{
    ULONG(CALLBACK *callback)(PVOID context, ULONG type, PVOID setting);
    PVOID context;
};

WakeNotifications::WakeNotifications(Callback callback) : m_callback(std::move(callback))
{
}

WakeNotifications::~WakeNotifications()
{
    // Both wait for a callback that is running to end, so none outlives this object.
    if (m_power)
        UnregisterSuspendResumeNotification(static_cast<HPOWERNOTIFY>(m_power));
    if (m_routes)
        CancelMibChangeNotify2(static_cast<HANDLE>(m_routes));
}

std::string WakeNotifications::start()
{
    std::string errors;
    // Windows keeps a pointer to the parameters for as long as the registration lasts.
    m_powerParameters = std::make_unique<PowerParameters>(PowerParameters{powerChanged, this});
    if (HPOWERNOTIFY power = RegisterSuspendResumeNotification(m_powerParameters.get(), deviceNotifyCallback))
        m_power = power;
    else
        errors = errorText("The power notification", GetLastError());

    HANDLE routesHandle = nullptr;
    if (const DWORD code = NotifyRouteChange2(AF_UNSPEC, routeChanged, this, FALSE, &routesHandle); code == NO_ERROR)
        m_routes = routesHandle;
    else
        errors += (errors.empty() ? "" : "; ") + errorText("The route change notification", code);
    return errors;
}

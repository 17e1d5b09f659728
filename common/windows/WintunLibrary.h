#pragma once

// wintun.dll, the user-space side of the Wintun layer-3 adapter, loaded at run time: the program
// ships the DLL beside itself and resolves each function by name. The function types below are
// written from Wintun's public API documentation. No Qt here.

#include <windows.h>
#include <ifdef.h>

#include <memory>
#include <string>

struct WintunAdapterObject;
struct WintunSessionObject;

/** @brief The functions of wintun.dll that full-device mode uses, resolved by name. */
struct WintunFunctions
{
    WintunAdapterObject *(WINAPI *createAdapter)(const wchar_t *name, const wchar_t *tunnelType, const GUID *requestedGuid) = nullptr;
    WintunAdapterObject *(WINAPI *openAdapter)(const wchar_t *name) = nullptr;
    void(WINAPI *closeAdapter)(WintunAdapterObject *adapter) = nullptr;
    void(WINAPI *getAdapterLuid)(WintunAdapterObject *adapter, NET_LUID *luid) = nullptr;
    DWORD(WINAPI *getRunningDriverVersion)() = nullptr;
    WintunSessionObject *(WINAPI *startSession)(WintunAdapterObject *adapter, DWORD capacity) = nullptr;
    void(WINAPI *endSession)(WintunSessionObject *session) = nullptr;
    HANDLE(WINAPI *getReadWaitEvent)(WintunSessionObject *session) = nullptr;
    BYTE *(WINAPI *receivePacket)(WintunSessionObject *session, DWORD *packetSize) = nullptr;
    void(WINAPI *releaseReceivePacket)(WintunSessionObject *session, const BYTE *packet) = nullptr;
    BYTE *(WINAPI *allocateSendPacket)(WintunSessionObject *session, DWORD packetSize) = nullptr;
    void(WINAPI *sendPacket)(WintunSessionObject *session, const BYTE *packet) = nullptr;
};

/** @brief The loaded DLL with every function resolved; unloaded when the object goes. */
class WintunLibrary
{
public:
    /**
     * Loads `fileName` (a bare file name) from the program's own folder or System32, never from
     * the current folder or PATH, where anyone could plant a DLL. None, with a text that says
     * why in `error`, when the DLL is absent or lacks a function.
     */
    static std::unique_ptr<WintunLibrary> load(std::string &error, const std::wstring &fileName = L"wintun.dll");

    ~WintunLibrary();
    WintunLibrary(const WintunLibrary &) = delete;
    WintunLibrary &operator=(const WintunLibrary &) = delete;

    const WintunFunctions &functions() const { return m_functions; }
    /** The running driver's version (major in the high word), or 0 with a text when none runs. */
    DWORD runningDriverVersion(std::string &error) const;

private:
    WintunLibrary(HMODULE module, const WintunFunctions &functions) : m_module(module), m_functions(functions) {}

    HMODULE m_module;
    WintunFunctions m_functions;
};

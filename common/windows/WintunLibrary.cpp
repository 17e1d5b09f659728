/*
 * Loads the Wintun DLL and fills a table of function pointers that the adapter and session code
 * calls through. `load` either resolves the whole table or unloads the module again, so an
 * existing library object has no null entry. The pointers are valid only while the module stays
 * loaded, so whatever uses the table must be gone before the object is destroyed.
 */
#include "WintunLibrary.h"
#include "WindowsText.h"

namespace {

/** Finds `name` in the module and stores it in `target`; false when the module lacks it. */
template<typename Function>
bool resolve(HMODULE module, const char *name, Function &target)
{
    // Through void *: GetProcAddress's FARPROC has no parameters, and a direct cast between
    // unrelated function types is what the compiler rightly warns about.
    target = reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    // Shows only that the name exists. GetProcAddress knows nothing of parameters, so the declared
    // pointer type must match the DLL's function.
    return target != nullptr;
}

/** The first function that `module` lacks, or none. */
const char *resolveAll(HMODULE module, WintunFunctions &f)
{
    // Stops at the first missing name and returns it for the error message. The table is then only
    // partly filled and must not be used.
    if (!resolve(module, "WintunCreateAdapter", f.createAdapter))
        return "WintunCreateAdapter";
    if (!resolve(module, "WintunOpenAdapter", f.openAdapter))
        return "WintunOpenAdapter";
    if (!resolve(module, "WintunCloseAdapter", f.closeAdapter))
        return "WintunCloseAdapter";
    if (!resolve(module, "WintunGetAdapterLUID", f.getAdapterLuid))
        return "WintunGetAdapterLUID";
    if (!resolve(module, "WintunGetRunningDriverVersion", f.getRunningDriverVersion))
        return "WintunGetRunningDriverVersion";
    if (!resolve(module, "WintunStartSession", f.startSession))
        return "WintunStartSession";
    if (!resolve(module, "WintunEndSession", f.endSession))
        return "WintunEndSession";
    if (!resolve(module, "WintunGetReadWaitEvent", f.getReadWaitEvent))
        return "WintunGetReadWaitEvent";
    if (!resolve(module, "WintunReceivePacket", f.receivePacket))
        return "WintunReceivePacket";
    if (!resolve(module, "WintunReleaseReceivePacket", f.releaseReceivePacket))
        return "WintunReleaseReceivePacket";
    if (!resolve(module, "WintunAllocateSendPacket", f.allocateSendPacket))
        return "WintunAllocateSendPacket";
    if (!resolve(module, "WintunSendPacket", f.sendPacket))
        return "WintunSendPacket";
    return nullptr;
}

} // namespace

std::unique_ptr<WintunLibrary> WintunLibrary::load(std::string &error, const std::wstring &fileName)
{
    // The two flags replace the usual search order, so only the program's folder and System32 are
    // looked in.
    const HMODULE module = LoadLibraryExW(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        error = "Cannot load " + utf8Of(fileName) + " from the program's folder or System32: " + windowsErrorText(GetLastError());
        return nullptr;
    }
    WintunFunctions functions;
    if (const char *missing = resolveAll(module, functions)) {
        // No object owns the module yet, so it must be unloaded by hand here.
        FreeLibrary(module);
        error = utf8Of(fileName) + " has no function " + missing + ": it is not the Wintun library, or a version too old";
        return nullptr;
    }
    return std::unique_ptr<WintunLibrary>(new WintunLibrary(module, functions));
}

// Leaves each pointer in the table dangling, including for adapters and sessions that refer to it.
WintunLibrary::~WintunLibrary()
{
    FreeLibrary(m_module);
}

DWORD WintunLibrary::runningDriverVersion(std::string &error) const
{
    // The version packs two 16-bit halves: 0x0000000E would be 0.14. Zero cannot be a version, so
    // it serves as the failure value, with the reason in the last error.
    const DWORD version = m_functions.getRunningDriverVersion();
    if (version == 0)
        error = "No Wintun driver is running: " + windowsErrorText(GetLastError());
    return version;
}

/*
 * Turns a list of abstract filters into Windows Filtering Platform objects and swaps whole sets of
 * them atomically. The first `engage` opens a dynamic session and registers a provider and a
 * sublayer; later calls reuse that session. Within one transaction the filters recorded in
 * `m_filterIds` are deleted and the new ones added, each translated by `addFilter` with the help
 * of `ConditionValues`. The recorded ids change only after the commit, so they keep naming the
 * filters in force. `release` closes the session and forgets the ids.
 */
#include "WfpKillSwitch.h"
#include "WindowsText.h"

#include <winsock2.h>
#include <windows.h>
#include <fwpmu.h>

#include <deque>

namespace {

// From the Windows SDK's fwpmu.h and fwpmtypes.h, which MinGW's headers lack.
constexpr UINT32 sessionFlagDynamic = 0x00000001;
constexpr UINT32 filterFlagClearActionRight = 0x00000008;
// WFP finds layers and condition fields by GUID alone, so these must equal the system's values
// digit for digit. The connect layers judge outgoing connections, the receive/accept layers
// incoming ones, each separately for IPv4 and IPv6.
constexpr GUID layerAleAuthConnectV4{0xc38d57d1, 0x05a7, 0x4c33, {0x90, 0x4f, 0x7f, 0xbc, 0xee, 0xe6, 0x0e, 0x82}};
constexpr GUID layerAleAuthConnectV6{0x4a72393b, 0x319f, 0x44bc, {0x84, 0xc3, 0xba, 0x54, 0xdc, 0xb3, 0xb6, 0xb4}};
constexpr GUID layerAleAuthRecvAcceptV4{0xe1cd9fe7, 0xf4b5, 0x4273, {0x96, 0xc0, 0x59, 0x2e, 0x48, 0x7b, 0x86, 0x50}};
constexpr GUID layerAleAuthRecvAcceptV6{0xa3b42c97, 0x9f04, 0x4672, {0xb8, 0x7e, 0xce, 0xe9, 0xc4, 0x83, 0x25, 0x7f}};
constexpr GUID conditionFlags{0x632ce23b, 0x5167, 0x435c, {0x86, 0xd7, 0xe9, 0x03, 0x68, 0x4a, 0xa8, 0x0c}};
constexpr GUID conditionIpLocalInterface{0x4cd62a49, 0x59c3, 0x4969, {0xb7, 0xf3, 0xbd, 0xa5, 0xd3, 0x28, 0x90, 0xa4}};
constexpr GUID conditionIpRemoteAddress{0xb235ae9a, 0x1d64, 0x49b8, {0xa4, 0x4c, 0x5f, 0xf3, 0xd9, 0x09, 0x50, 0x45}};
constexpr GUID conditionIpRemotePort{0xc35a604d, 0xd22b, 0x4e1a, {0x91, 0xb4, 0x68, 0xf6, 0x74, 0xee, 0x67, 0x4b}};
constexpr GUID conditionIpLocalPort{0x0c1ba1af, 0x5765, 0x453f, {0xaf, 0x22, 0xa8, 0xf7, 0x91, 0xac, 0x77, 0x5b}};
constexpr GUID conditionIpProtocol{0x3971ef2b, 0x623e, 0x4f9a, {0x8c, 0xb1, 0x6e, 0x79, 0xb8, 0x06, 0xb9, 0xa7}};
constexpr GUID conditionAleAppId{0xd78e1e87, 0x8644, 0x4ea5, {0x94, 0x37, 0xd8, 0x09, 0xec, 0xef, 0xc9, 0x71}};

// Ours: fixed, so that the filters of every run are found under the same provider and sublayer.
constexpr GUID providerKey{0x38078212, 0xdf96, 0x48f2, {0xad, 0x71, 0xf6, 0xfa, 0x6d, 0xec, 0x8e, 0x04}};
constexpr GUID sublayerKey{0xac4b3d68, 0x51aa, 0x4cd2, {0x8a, 0x9b, 0x0d, 0xe7, 0x1c, 0x02, 0xd6, 0x2f}};

// Returns a reference to a namespace-scope constant, so it stays valid for the caller. `AcceptV6`
// leaves the switch and takes the final return, which gives each path a value.
const GUID &layerKeyOf(killswitch::Layer layer)
{
    switch (layer) {
    case killswitch::Layer::ConnectV4:
        return layerAleAuthConnectV4;
    case killswitch::Layer::ConnectV6:
        return layerAleAuthConnectV6;
    case killswitch::Layer::AcceptV4:
        return layerAleAuthRecvAcceptV4;
    case killswitch::Layer::AcceptV6:
        break;
    }
    return layerAleAuthRecvAcceptV6;
}

/** @brief Keeps the values that WFP's structures point to alive until the filter is added. */
struct ConditionValues
{
    // Deques, because `emplace_back` on a deque leaves existing elements where they are. A vector
    // could reallocate and leave the pointers in conditions converted earlier dangling.
    std::deque<UINT64> numbers;
    std::deque<FWP_BYTE_ARRAY16> addresses;
    std::deque<FWP_BYTE_BLOB> blobs;
    // Owns the bytes that the entries of `blobs` point to.
    std::deque<std::vector<UINT8>> bytes;

    // The result may point into this object, so the object must live until the filter has been
    // added. It can convert any number of conditions for one filter.
    FWPM_FILTER_CONDITION0 convert(const killswitch::Condition &condition)
    {
        using Field = killswitch::Condition::Field;
        FWPM_FILTER_CONDITION0 out{};
        out.matchType = FWP_MATCH_EQUAL;
        FWP_CONDITION_VALUE0 &value = out.conditionValue;
        switch (condition.field) {
        case Field::Loopback:
            out.fieldKey = conditionFlags;
            // The flags field can carry several bits at once; an equality match would miss
            // loopback traffic that has another flag set too.
            out.matchType = FWP_MATCH_FLAGS_ALL_SET;
            value.type = FWP_UINT32;
            value.uint32 = FWP_CONDITION_FLAG_IS_LOOPBACK;
            break;
        case Field::LocalInterface:
            out.fieldKey = conditionIpLocalInterface;
            value.type = FWP_UINT64;
            // WFP's value union holds 64-bit numbers by pointer, unlike the narrower ones, so the
            // number needs a home outside `out`.
            value.uint64 = &numbers.emplace_back(condition.number);
            break;
        case Field::RemoteAddress:
            out.fieldKey = conditionIpRemoteAddress;
            if (condition.address.v6) {
                FWP_BYTE_ARRAY16 &address = addresses.emplace_back();
                // The target has 16 bytes, so `bytes` must hold no more than that.
                std::copy(condition.address.bytes.begin(), condition.address.bytes.end(), address.byteArray16);
                value.type = FWP_BYTE_ARRAY16_TYPE;
                value.byteArray16 = &address;
            } else {
                // WFP takes an IPv4 address as a number in host order.
                const auto &b = condition.address.bytes;
                value.type = FWP_UINT32;
                value.uint32 = UINT32(b[0]) << 24 | UINT32(b[1]) << 16 | UINT32(b[2]) << 8 | b[3];
            }
            break;
        case Field::RemotePort:
        case Field::LocalPort:
            // Both port fields share everything but the key. The number must fit in 16 bits, as
            // the cast below keeps only the low ones; it is in host order, like the address.
            out.fieldKey = condition.field == Field::RemotePort ? conditionIpRemotePort : conditionIpLocalPort;
            value.type = FWP_UINT16;
            value.uint16 = UINT16(condition.number);
            break;
        case Field::Protocol:
            out.fieldKey = conditionIpProtocol;
            value.type = FWP_UINT8;
            // An IP protocol number, such as 6 for TCP or 17 for UDP.
            value.uint8 = UINT8(condition.number);
            break;
        case Field::AppId: {
            out.fieldKey = conditionAleAppId;
            // The blob stores only a pointer and a size, so the id is copied here first; the copy
            // is not resized afterwards and its buffer stays put.
            std::vector<UINT8> &data = bytes.emplace_back(condition.appId.begin(), condition.appId.end());
            value.type = FWP_BYTE_BLOB_TYPE;
            value.byteBlob = &blobs.emplace_back(FWP_BYTE_BLOB{UINT32(data.size()), data.data()});
            break;
        }
        }
        return out;
    }
};

// Takes the code as an argument because the Fwpm functions return their error instead of leaving
// it to GetLastError.
std::string failure(const char *what, DWORD code)
{
    return std::string(what) + " failed: " + windowsErrorText(code);
}

// Runs once per session, inside the caller's transaction. The provider comes first because the
// sublayer refers to it by key. The keys are fixed, so adding them fails while another session
// still holds objects under the same keys.
std::string addProviderAndSublayer(HANDLE engine)
{
    // Arrays rather than literals, because `displayData` takes pointers to non-const text.
    wchar_t name[] = L"Tarnwick VPN";
    wchar_t description[] = L"Keeps traffic in the tunnel while full-device mode is on";
    FWPM_PROVIDER0 provider{};
    provider.providerKey = providerKey;
    provider.displayData = {name, description};
    if (const DWORD code = FwpmProviderAdd0(engine, &provider, nullptr); code != ERROR_SUCCESS)
        return failure("Adding the filter provider", code);
    // The structure wants a pointer to a non-const GUID, which the constant cannot give; this copy
    // lives until the call is over.
    GUID provided = providerKey;
    FWPM_SUBLAYER0 sublayer{};
    sublayer.subLayerKey = sublayerKey;
    sublayer.displayData = {name, description};
    sublayer.providerKey = &provided;
    sublayer.weight = 0xFFFF; // evaluated before other programs' sublayers
    if (const DWORD code = FwpmSubLayerAdd0(engine, &sublayer, nullptr); code != ERROR_SUCCESS)
        return failure("Adding the filter sublayer", code);
    return {};
}

// Everything the filter structure points to is a local here, which is enough because it is needed
// only until FwpmFilterAdd0 returns. `id` receives the number by which `engage` can delete the
// filter later.
std::string addFilter(HANDLE engine, const killswitch::Filter &wanted, UINT64 &id)
{
    ConditionValues values;
    std::vector<FWPM_FILTER_CONDITION0> conditions;
    // WFP combines conditions on the same field with OR and conditions on different fields with
    // AND: two remote ports plus a protocol match either port, but only with that protocol.
    for (const killswitch::Condition &condition : wanted.conditions)
        conditions.push_back(values.convert(condition));
    std::wstring name = wanted.name;
    GUID provided = providerKey;
    FWPM_FILTER0 filter{};
    filter.displayData.name = name.data();
    filter.providerKey = &provided;
    filter.layerKey = layerKeyOf(wanted.layer);
    filter.subLayerKey = sublayerKey;
    // An 8-bit weight picks one of the ranges 0 to 15, and WFP fills in the rest. Heavier filters
    // of a sublayer are evaluated first, so a permit must outweigh the block it is an exception
    // to.
    filter.weight.type = FWP_UINT8;
    filter.weight.uint8 = wanted.weight;
    filter.numFilterConditions = UINT32(conditions.size());
    // A filter without conditions matches all traffic at its layer.
    filter.filterCondition = conditions.empty() ? nullptr : conditions.data();
    filter.action.type = wanted.action == killswitch::Action::Permit ? FWP_ACTION_PERMIT : FWP_ACTION_BLOCK;
    // A block of ours cannot be overridden by a permit in another program's sublayer.
    if (wanted.action == killswitch::Action::Block)
        filter.flags = filterFlagClearActionRight;
    const DWORD code = FwpmFilterAdd0(engine, &filter, nullptr, &id);
    return code == ERROR_SUCCESS ? std::string() : failure(("Adding the filter \"" + utf8Of(wanted.name) + "\"").c_str(), code);
}

} // namespace

// Copies the id out of memory that WFP allocated, so the caller has nothing to free.
std::vector<std::uint8_t> filterAppIdOf(const std::wstring &path, std::string &error)
{
    FWP_BYTE_BLOB *blob = nullptr;
    if (const DWORD code = FwpmGetAppIdFromFileName0(path.c_str(), &blob); code != ERROR_SUCCESS || !blob) {
        error = failure(("Naming " + utf8Of(path) + " for the filters").c_str(), code);
        return {};
    }
    std::vector<std::uint8_t> id(blob->data, blob->data + blob->size);
    FwpmFreeMemory0(reinterpret_cast<void **>(&blob));
    return id;
}

WfpKillSwitch::~WfpKillSwitch()
{
    release();
}

// Builds the new set beside the old one and makes the exchange visible only at the commit. After
// the first error the remaining steps are skipped, since each loop and the commit test `error`.
std::string WfpKillSwitch::engage(const std::vector<killswitch::Filter> &filters)
{
    // An empty set would lift the kill switch while it seems on.
    if (filters.empty())
        return "The kill switch has no filters to add";
    // Remembered now because `m_engine` is set below; it later decides whether the provider and
    // sublayer must be added and whether a failure closes the session.
    const bool opening = m_engine == nullptr;
    if (opening) {
        wchar_t name[] = L"Tarnwick VPN kill switch";
        FWPM_SESSION0 session{};
        session.displayData.name = name;
        session.flags = sessionFlagDynamic;
        HANDLE engine = nullptr;
        if (const DWORD code = FwpmEngineOpen0(nullptr, RPC_C_AUTHN_WINNT, nullptr, &session, &engine); code != ERROR_SUCCESS)
            return failure("Opening the filtering engine", code);
        m_engine = engine;
    }
    const HANDLE engine = static_cast<HANDLE>(m_engine);
    if (const DWORD code = FwpmTransactionBegin0(engine, 0); code != ERROR_SUCCESS)
        return failure("Starting a filter transaction", code);

    std::string error = opening ? addProviderAndSublayer(engine) : std::string();
    // These deletions take effect only with the commit; until then the earlier filters go on
    // working.
    for (std::size_t i = 0; error.empty() && i < m_filterIds.size(); ++i)
        if (const DWORD code = FwpmFilterDeleteById0(engine, m_filterIds[i]); code != ERROR_SUCCESS)
            error = failure("Removing an earlier filter", code);
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; error.empty() && i < filters.size(); ++i) {
        UINT64 id = 0;
        error = addFilter(engine, filters[i], id);
        ids.push_back(id);
    }
    if (error.empty())
        if (const DWORD code = FwpmTransactionCommit0(engine); code != ERROR_SUCCESS)
            error = failure("Committing the filters", code);
    if (!error.empty()) {
        // Undoes the deletions as well as the additions, so `m_filterIds` still matches what is
        // installed.
        FwpmTransactionAbort0(engine);
        // A session opened by this call has no earlier set to preserve. Closing it makes the next
        // call start afresh, with provider and sublayer.
        if (opening)
            release();
        return error;
    }
    m_filterIds = std::move(ids);
    return {};
}

// May be called repeatedly, or with no session open. The ids must go too: they mean nothing in a
// later session, where trying to delete them would make `engage` fail.
void WfpKillSwitch::release()
{
    if (m_engine)
        FwpmEngineClose0(static_cast<HANDLE>(m_engine));
    m_engine = nullptr;
    m_filterIds.clear();
}

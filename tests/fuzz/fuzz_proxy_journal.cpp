// The system proxy journal as read back from the disk, where anyone who can write the user's
// files may have planted it: the reader, then the check of the GNOME and KDE stores that decides
// whether its values may be written back. A journal that passes the check names only keys the
// store itself writes.
#include "GnomeProxyBackend.h"
#include "KdeProxyBackend.h"
#include "ProxyJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<SystemProxyBackend>> stores()
{
    std::vector<std::unique_ptr<SystemProxyBackend>> found;
    if (GnomeProxyBackend::isAvailable())
        found.push_back(std::make_unique<GnomeProxyBackend>());
    if (auto kde = KdeProxyBackend::find())
        found.push_back(std::make_unique<KdeProxyBackend>(std::move(*kde)));
    return found;
}

void checkAgainst(const SystemProxyBackend &store, const ProxyValues &values)
{
    if (!store.check(values).empty())
        return;
    const ProxyValues written = store.proxyValues({});
    for (const auto &[key, value] : values) {
        if (!written.contains(key))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_proxy_journal-%1.json").arg(QCoreApplication::applicationPid()));
    static const auto known = stores();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const auto entry = ProxyJournal(path).read();
    if (!entry.ok() || !entry.value())
        return 0;
    for (const auto &store : known) {
        checkAgainst(*store, entry.value()->saved);
        checkAgainst(*store, entry.value()->ours);
    }
    return 0;
}

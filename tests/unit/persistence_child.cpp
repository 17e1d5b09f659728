// A client that the persistence test kills with SIGKILL right after it changed something:
//   persistence_child <prefs.ini> select     picks a server, prints "selected"
//   persistence_child <prefs.ini> token <t>  stores a session token, prints "stored" (or "failed: …")
// Each line is printed one turn of the event loop after the change, then the program waits to be killed.
#include "device/KeychainStore.h"
#include "device/SettingsStore.h"
#include "servers/SelectedServerController.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {
void say(const QString &line)
{
    QTimer::singleShot(0, [line] {
        std::puts(qPrintable(line));
        std::fflush(stdout);
    });
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    KeychainStore secrets;
    SettingsStore store(std::make_unique<QSettings>(arguments[1], QSettings::IniFormat), secrets);
    SelectedServerController selection(store);
    if (arguments[2] == QLatin1String("select")) {
        selection.selectServer(Address{QStringLiteral("10.1.2.3"), 443, QStringLiteral("Oslo"), QStringLiteral("NO"), false});
        say(QStringLiteral("selected"));
    } else if (arguments[2] == QLatin1String("token") && arguments.size() > 3) {
        const auto store_ = [&store, token = arguments[3]]() -> QCoro::Task<> {
            const auto stored = co_await store.setToken(token);
            say(stored.ok() ? QStringLiteral("stored") : QStringLiteral("failed: ") + stored.error());
        };
        store_();
    } else {
        return 2;
    }
    return app.exec();
}

/*
 * Builds a complete client in the process-wide registry over fake platform parts, then drives its
 * QML window by object name. Constructor and destructor both clear that one registry, so two
 * fixtures cannot usefully be alive at the same time. showWindow() has to come before the lookups
 * and clicks, which find nothing without a window. The input helpers resolve a name to a visible
 * item and send Qt test events to the window.
 */
#include "ClientFixture.h"

#include "FakePingRunner.h"
#include "FixedColorScheme.h"
#include "FixedDevicePlatform.h"
#include "servers/ProcessPingRunner.h"

#include "app/ClientSetup.h"
#include "Delays.h"
#include "Profile.h"
#include "Registry.h"
#include "i18n/Translations.h"

#include <QSettings>
#include <QTest>

#include <algorithm>

namespace {

// Searches depth first in childItems() order and skips everything under an invisible item. When a
// hidden and a shown screen both use a name, the shown item is found.
QQuickItem *findVisible(QQuickItem *root, const QString &objectName)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findVisible(child, objectName))
            return found;
    return nullptr;
}

/** Scrolls the list or page that holds the item, as a user would, until its middle can be seen. */
void scrollIntoView(QQuickItem *target)
{
    for (QQuickItem *at = target->parentItem(); at; at = at->parentItem()) {
        // Only the nearest flickable around the item is moved; the walk ends there whether or not
        // it had to scroll.
        if (!at->inherits("QQuickFlickable"))
            continue;
        const qreal middle = at->mapFromItem(target, QPointF(0, target->height() / 2)).y();
        if (middle >= 0 && middle <= at->height())
            return;
        // Brings the item's middle to the middle of the view. With contentY 100, a view 400 high
        // and the item's middle at 700 in it, the new contentY is 100 + 700 - 200 = 600.
        const qreal contentY = at->property("contentY").toReal() + middle - at->height() / 2;
        // Content shorter than the view would give a negative upper bound, and std::clamp needs
        // its upper bound to be no less than its lower one. Content of 1000 in a view of 400
        // allows contentY up to 600.
        const qreal lowest = std::max(0.0, at->property("contentHeight").toReal() - at->height());
        at->setProperty("contentY", std::clamp(contentY, 0.0, lowest));
        return;
    }
}

} // namespace

ClientFixture::ClientFixture(const QString &locale, const QUrl &service, const std::optional<VpnEndpoint> &tunnel,
                             bool realPing, const QString &preferencesFile)
    : m_systemLocale(std::make_shared<QLocale>(locale))
{
    // Set before the client is registered; the destructor puts it back to 1.0 so that the short
    // delays do not outlive this fixture.
    Delays::setScale(0.01);
    Registry &registry = Registry::instance();
    registry.clear();
    const Profile &profile = Profile::builtIn();
    // Port 1 on loopback refuses at once: requests fail fast unless a test gives a service.
    const QUrl serviceBase = service.isEmpty() ? QUrl(QStringLiteral("https://127.0.0.1:1/")) : service;
    // The default endpoint can use `tunnelService` because members are constructed before this
    // body runs, and that server listens from its own constructor. The locale callback holds a
    // copy of the shared pointer and reads through it at each call, so a later setSystemLocale()
    // shows in the next call.
    registerClient(registry, PlatformParts{std::make_unique<MemorySecureStore>(),
                                           std::make_unique<FixedDevicePlatform>(QStringLiteral("test-machine-id")),
                                           std::make_unique<QSettings>(preferencesFile.isEmpty() ? dir.filePath(QStringLiteral("prefs.ini")) : preferencesFile,
                                                                                       QSettings::IniFormat),
                                           std::make_unique<FakeUrlOpener>(),
                                           tunnel.value_or(VpnEndpoint{tunnelService.socketPath(), QString()}),
                                           ApiClient::Service{serviceBase, profile.requestSalt, profile.trustedCaPem},
                                           [systemLocale = m_systemLocale] { return *systemLocale; },
                                           QStringLiteral("1.0.0"),
                                           realPing ? std::unique_ptr<PingRunner>(std::make_unique<ProcessPingRunner>())
                                                    : std::make_unique<FakePingRunner>(),
                                           std::make_unique<FixedColorScheme>()});
}

void ClientFixture::recordStatusEvents(QList<StatusEvent> &events) const
{
    // The slot keeps a reference to the caller's list and has no context object to end the
    // connection, so the list must outlive the bridge that emits.
    QObject::connect(&Registry::instance().get<VpnBridge>(), &VpnBridge::statusEvent,
                     [&events](const StatusEvent &event) { events.append(event); });
}

FakeUrlOpener &ClientFixture::urlOpener() const
{
    // The cast is unchecked. It holds because the constructor registered exactly this type; the
    // next two accessors rest on the same rule, so change them together with the registration.
    return static_cast<FakeUrlOpener &>(Registry::instance().get<UrlOpener>());
}

FixedColorScheme &ClientFixture::colorScheme() const
{
    return static_cast<FixedColorScheme &>(Registry::instance().get<ColorSchemeSource>());
}

MemorySecureStore &ClientFixture::secrets() const
{
    return static_cast<MemorySecureStore &>(Registry::instance().get<SecureStore>());
}

ClientFixture::~ClientFixture()
{
    // showWindow() handed the engine the registry's Translations, so the engine and its QML
    // objects go while the registry is still filled.
    engine.reset();
    // Work still under way (a request waiting to be re-sent, a countdown) ends with its owner.
    Registry::instance().clear();
    Delays::setScale(1.0);
}

QQuickWindow *ClientFixture::showWindow(QSize size)
{
    engine = std::make_unique<QQmlApplicationEngine>();
    // The import path must be known before load(), which resolves the imports of Main.qml.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    followLanguage(*engine, Registry::instance().get<Translations>());
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/app/Main.qml")));
    // A failed load shows as an empty list of root objects, so a null window means that the QML
    // did not load or that its root is not a window.
    window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (window) {
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("The test window was never exposed");
    }
    return window;
}

QQuickItem *ClientFixture::item(const QString &objectName) const
{
    return window ? findVisible(window->contentItem(), objectName) : nullptr;
}

QObject *ClientFixture::object(const QString &objectName) const
{
    // Follows QObject ownership instead of visual parents, and does not look at visibility: unlike
    // item(), it also returns hidden objects.
    return window ? window->findChild<QObject *>(objectName) : nullptr;
}

bool ClientFixture::settle() const
{
    const QObject *stack = object(QStringLiteral("screenStack"));
    // Without a window or a stack the answer is false at once, with no wait.
    return stack && QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, 5000);
}

QString ClientFixture::text(const QString &objectName) const
{
    const QQuickItem *found = item(objectName);
    return found ? found->property("text").toString() : QString();
}

bool ClientFixture::click(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    if (!target)
        return false;
    scrollIntoView(target);
    // A dialog that has just opened is placed on its next frame: press where it has settled.
    const auto centreOf = [target] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
    QPointF centre = centreOf();
    // Samples the centre every 20 ms until it has stayed the same three times running; a move sets
    // the count back to zero. An item at rest costs about 60 ms, and one that keeps moving is
    // pressed at its last seen place after 20 samples, about 400 ms.
    for (int frame = 0, still = 0; frame < 20 && still < 3; ++frame) {
        QTest::qWait(20);
        const QPointF now = centreOf();
        still = now == centre ? still + 1 : 0;
        centre = now;
    }
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

void ClientFixture::type(const QString &text)
{
    for (const QChar character : text) {
        // A key of its own only for ASCII; any other letter arrives as the text of a key event.
        if (character.unicode() < 0x80)
            QTest::keyClick(window, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

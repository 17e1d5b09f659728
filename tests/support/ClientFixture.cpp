#include "ClientFixture.h"

#include "app/Navigator.h"
#include "core/Delays.h"
#include "core/Profile.h"
#include "core/Registry.h"
#include "device/DeviceIdentifierManager.h"
#include "device/DevicePlatform.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "links/Links.h"
#include "tunnel/VpnBridge.h"

#include <QSettings>
#include <QTest>

namespace {

class FixedPlatform final : public DevicePlatform
{
public:
    std::optional<QString> productName() override { return QStringLiteral("Test Machine"); }
    QString uniqueDeviceId() override { return QStringLiteral("test-machine-id"); }
};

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

} // namespace

ClientFixture::ClientFixture(const QString &locale) : platform(std::make_unique<FixedPlatform>())
{
    Delays::setScale(0.01);
    Registry &registry = Registry::instance();
    registry.clear();
    registry.add<SecureStore>(std::make_unique<MemorySecureStore>());
    auto &settings = registry.add(std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), secrets));
    Q_UNUSED(settings)
    registry.add(std::make_unique<VpnBridge>(VpnEndpoint{tunnelService.socketPath(), QString()}));
    auto &translations = registry.add(std::make_unique<Translations>(QLocale(locale)));
    auto &devices = registry.add(std::make_unique<DeviceIdentifierManager>(secrets, *platform));
    auto &navigator = registry.add(std::make_unique<Navigator>());
    registry.add(std::make_unique<Links>(Profile::builtIn(), urlOpener, translations, devices, navigator, QStringLiteral("1.0.0")));
}

ClientFixture::~ClientFixture()
{
    engine.reset();
    Registry::instance().clear();
    Delays::setScale(1.0);
}

QQuickWindow *ClientFixture::showWindow(QSize size)
{
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/app/Main.qml")));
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
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

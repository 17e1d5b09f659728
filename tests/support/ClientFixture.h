#pragma once

#include "FakeChannelServer.h"
#include "FakeUrlOpener.h"
#include "MemorySecureStore.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

class DevicePlatform;

/**
 * @brief The client's registry built as main builds it, over fakes for the platform (secure
 * store, URL opener, device information) and a scripted tunnel service; can load the real QML
 * and find and press its items like a user.
 */
class ClientFixture
{
public:
    explicit ClientFixture(const QString &locale = QStringLiteral("en_US"));
    ~ClientFixture();

    /** Loads the application window with the real QML and shows it at the given size. */
    QQuickWindow *showWindow(QSize size = QSize(800, 640));

    /** The first visible item with this object name, searched through the whole scene. */
    QQuickItem *item(const QString &objectName) const;
    /** A text property of the named item ("" when it is not there). */
    QString text(const QString &objectName) const;
    /** Presses the named item in its middle; false when it is not on screen. */
    bool click(const QString &objectName);

    QTemporaryDir dir;
    FakeChannelServer tunnelService;
    FakeUrlOpener urlOpener;
    MemorySecureStore secrets;
    std::unique_ptr<DevicePlatform> platform;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

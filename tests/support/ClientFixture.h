#pragma once

#include "FakeChannelServer.h"
#include "FakeUrlOpener.h"
#include "FixedColorScheme.h"
#include "MemorySecureStore.h"
#include "tunnel/VpnBridge.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>


/**
 * @brief The client's registry built as main builds it, over fakes for the platform (secure
 * store, URL opener, device information) and a scripted tunnel service; can load the real QML
 * and find and press its items like a user.
 */
class ClientFixture
{
public:
    /**
     * The client as main builds it; `service` is where its requests go (by default nowhere) and
     * `tunnel` the tunnel service's channel (by default the scripted `tunnelService`); probes
     * use the system's ping tool only when `realPing` is set. The preferences are kept in
     * `preferencesFile`, by default a fresh one in `dir`; a second client over the same file is
     * the client after a restart.
     */
    explicit ClientFixture(const QString &locale = QStringLiteral("en_US"), const QUrl &service = QUrl(),
                           const std::optional<VpnEndpoint> &tunnel = std::nullopt, bool realPing = false,
                           const QString &preferencesFile = QString());
    ~ClientFixture();

    /** Loads the application window with the real QML and shows it at the given size. */
    QQuickWindow *showWindow(QSize size = QSize(800, 640));

    /** The first visible item with this object name, searched through the whole scene. */
    QQuickItem *item(const QString &objectName) const;
    /** Any object of the scene with this name (popups and tooltips included), or null. */
    QObject *object(const QString &objectName) const;
    /** Waits until the screen on top has finished its transition; false after 5 s. */
    bool settle() const;
    /** A text property of the named item ("" when it is not there). */
    QString text(const QString &objectName) const;
    /** Presses the named item in its middle, scrolled into view first; false when it is not on screen. */
    bool click(const QString &objectName);
    /** Types the text, key by key, into whatever has the keyboard focus; any script, accents included. */
    void type(const QString &text);

    /** Appends each status event of the tunnel service to `events` for as long as this client lives. */
    void recordStatusEvents(QList<StatusEvent> &events) const;

    FakeUrlOpener &urlOpener() const;
    MemorySecureStore &secrets() const;
    /** The desktop's colour scheme, light until the test sets it. */
    FixedColorScheme &colorScheme() const;

    /** The system's preferred locale changes; the client reads it when the system reports the change. */
    void setSystemLocale(const QLocale &locale) { *m_systemLocale = locale; }

    QTemporaryDir dir;
    FakeChannelServer tunnelService;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

private:
    // Shared with the client's catalogue.
    std::shared_ptr<QLocale> m_systemLocale;
};

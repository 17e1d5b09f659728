#pragma once

#include "Registry.h"
#include "appearance/ColorSchemeSource.h"
#include "i18n/Translations.h"
#include "links/Links.h"
#include "navigation/Navigator.h"
#include "tunnel/VpnStatus.h"

#include <QJSEngine>
#include <QQmlEngine>

/**
 * QML reaches the long-lived objects of the registry as singletons; the objects themselves
 * stay free of QML declarations and keep their C++ ownership.
 */
template<typename T>
T *registeredForQml()
{
    T *object = &Registry::instance().get<T>();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static Navigator *create(QQmlEngine *, QJSEngine *) { return registeredForQml<Navigator>(); }
};

struct LinksForeign
{
    Q_GADGET
    QML_FOREIGN(Links)
    QML_NAMED_ELEMENT(Links)
    QML_SINGLETON
public:
    static Links *create(QQmlEngine *, QJSEngine *) { return registeredForQml<Links>(); }
};

struct LanguageForeign
{
    Q_GADGET
    QML_FOREIGN(Translations)
    QML_NAMED_ELEMENT(Language)
    QML_SINGLETON
public:
    static Translations *create(QQmlEngine *, QJSEngine *) { return registeredForQml<Translations>(); }
};

/** The desktop's light or dark preference, which the theme follows: `ColorScheme.dark`. */
struct ColorSchemeForeign
{
    Q_GADGET
    QML_FOREIGN(ColorSchemeSource)
    QML_NAMED_ELEMENT(ColorScheme)
    QML_SINGLETON
public:
    static ColorSchemeSource *create(QQmlEngine *, QJSEngine *) { return registeredForQml<ColorSchemeSource>(); }
};

/** The tunnel's states by name in QML: `VpnState.ConnectState.Connected`. */
namespace VpnStateForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(VpnState)
QML_NAMED_ELEMENT(VpnState)
} // namespace VpnStateForeign

/*
 * Audits a window with two walks: one follows the accessibility tree and looks for operable roles
 * with empty names, the other follows the visual items and looks for those that take presses or
 * Tab focus. Both append text lines to one list, which loses its duplicates at the end because the
 * two walks can report the same control in the same words. The focus helpers compare names read
 * and trimmed in the same way as in the audit.
 */
#include "AccessibleControls.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

namespace {

// The roles of things a user operates; each needs a name to be told apart.
const QSet<QAccessible::Role> controlRoles{QAccessible::Button,     QAccessible::Link,     QAccessible::EditableText,
                                          QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::ComboBox,
                                          QAccessible::ListItem,   QAccessible::MenuItem, QAccessible::PageTab,
                                          QAccessible::Slider,     QAccessible::SpinBox};

// Deeper than any screen; bounds the walks.
constexpr int maxDepth = 64;

// Climbs the visual parents and prepends each one, so the path reads outermost first and holds at
// most four parts. An item without an objectName shows its class name instead.
QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *at = item; at && path.size() < 4; at = at->parentItem())
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    return path.join(QLatin1Char('/'));
}

QString nameOf(QAccessibleInterface *interface)
{
    return interface ? interface->text(QAccessible::Name).trimmed() : QString();
}

void walkTree(QAccessibleInterface *interface, int depth, QStringList &faults)
{
    // An invisible node ends the walk for its whole subtree, so nothing beneath it is reported.
    if (!interface || !interface->isValid() || depth > maxDepth || interface->state().invisible)
        return;
    if (controlRoles.contains(interface->role()) && nameOf(interface).isEmpty()) {
        auto *item = qobject_cast<QQuickItem *>(interface->object());
        faults << QStringLiteral("a control without a name: %1").arg(item ? describe(item) : QStringLiteral("?"));
    }
    for (int i = 0; i < interface->childCount(); ++i)
        walkTree(interface->child(i), depth + 1, faults);
}

bool takesPresses(const QQuickItem *item)
{
    // A mouse area counts by its own enabled state. Pointer handlers are plain child objects and
    // not items, so the loop below searches children(); childItems() would miss them.
    if (item->inherits("QQuickMouseArea"))
        return item->isEnabled();
    for (const QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    return false;
}

void walkItems(QQuickItem *item, int depth, QStringList &faults)
{
    if (!item->isVisible() || depth > maxDepth)
        return;
    if (takesPresses(item) || item->activeFocusOnTab()) {
        QQuickItem *control = item;
        // Climbs to the nearest item, the pressed one included, that takes Tab focus. A mouse area
        // inside a focusable button is thus judged by the button's role and name.
        while (control && !control->activeFocusOnTab())
            control = control->parentItem();
        QAccessibleInterface *interface = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        if (!control)
            faults << QStringLiteral("pressed but not reached with Tab: %1").arg(describe(item));
        else if (!interface || !controlRoles.contains(interface->role()))
            faults << QStringLiteral("a control without a role: %1 (%2)")
                          .arg(describe(control), interface ? QString::number(interface->role(), 16) : QStringLiteral("none"));
        else if (nameOf(interface).isEmpty())
            faults << QStringLiteral("a control without a name: %1").arg(describe(control));
    }
    for (QQuickItem *child : item->childItems())
        walkItems(child, depth + 1, faults);
}

} // namespace

namespace AccessibleControls {

QStringList faults(QQuickWindow *window)
{
    QStringList found;
    walkTree(QAccessible::queryAccessibleInterface(window), 0, found);
    walkItems(window->contentItem(), 0, found);
    found.removeDuplicates();
    return found;
}

QString focusedName(QQuickWindow *window)
{
    QQuickItem *focused = window->activeFocusItem();
    return focused ? nameOf(QAccessible::queryAccessibleInterface(focused)) : QString();
}

bool tabTo(QQuickWindow *window, const QString &name)
{
    for (int press = 0; press < 40; ++press) {
        // Checked before each press, so a control that already has the focus costs no key. The
        // check after the loop covers the fortieth press.
        if (focusedName(window) == name)
            return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return focusedName(window) == name;
}

} // namespace AccessibleControls

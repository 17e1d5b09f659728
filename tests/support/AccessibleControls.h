#pragma once

#include <QStringList>

class QQuickItem;
class QQuickWindow;

/**
 * @brief What a screen reader and a keyboard find in a window: the controls they cannot name
 * or reach, and the name of the control that has the keyboard focus.
 */
namespace AccessibleControls {

/**
 * Every shown control that fails a user who does not see or use a pointer: in the window's
 * accessibility tree, a control without a name; in its items, anything that takes a press or
 * the keyboard but is not reached with Tab, or is not a named control in that tree.
 */
QStringList faults(QQuickWindow *window);

/** The accessible name of the item that has the keyboard focus; empty when there is none. */
QString focusedName(QQuickWindow *window);

/** Presses Tab until the control named `name` has the focus; false after 40 presses. */
bool tabTo(QQuickWindow *window, const QString &name);

} // namespace AccessibleControls

import QtQuick
import QtQuick.Controls
import Tarnwick

// The application root: draws the navigator's stack of screens and dialogs, the toast and the
// error notice. Every screen is opened through the Navigator singleton, which names its page.
Item {
    id: root

    LayoutMirroring.enabled: Theme.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property bool isWideLayout: width > Theme.wideThreshold
    readonly property bool isTall: height > Theme.tallThreshold

    property int transitionDuration: 300
    property int transitionKind: Navigator.Fade
    property var dialogs: ({})
    // Where the keyboard was when each screen above the first opened: it goes back there on return.
    property var focusTrail: []

    StackView {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
        focus: true
        // Escape leaves any screen above the main one, as its back arrow does.
        Keys.onEscapePressed: event => {
            if (depth > 1)
                Navigator.closeScreen()
            else
                event.accepted = false
        }

        pushEnter: Transition {
            NumberAnimation {
                property: root.transitionKind === Navigator.Fade ? "opacity"
                        : root.transitionKind === Navigator.SlideFromBottom ? "y" : "x"
                from: root.transitionKind === Navigator.Fade ? 0
                    : root.transitionKind === Navigator.SlideFromBottom ? stack.height : stack.width
                to: root.transitionKind === Navigator.Fade ? 1 : 0
                duration: root.transitionDuration
                easing.type: Easing.OutCubic
            }
        }
        pushExit: Transition {}
        replaceEnter: pushEnter
        replaceExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {
            NumberAnimation {
                property: root.transitionKind === Navigator.Fade ? "opacity"
                        : root.transitionKind === Navigator.SlideFromBottom ? "y" : "x"
                to: root.transitionKind === Navigator.Fade ? 0
                  : root.transitionKind === Navigator.SlideFromBottom ? stack.height : stack.width
                duration: root.transitionDuration
                easing.type: Easing.InCubic
            }
        }
    }

    Component.onCompleted: Navigator.replaceAllScreens(Navigator.Loading, Navigator.Fade, 0)

    Connections {
        target: Navigator

        function onPushRequested(id, page, transition, durationMs, properties, replaceAll) {
            root.transitionKind = transition
            root.transitionDuration = durationMs
            const props = Object.assign({ navigatorId: id }, properties)
            if (replaceAll) {
                root.focusTrail = []
                stack.replace(null, Qt.resolvedUrl(page), props)
            } else {
                root.focusTrail.push(root.Window.activeFocusItem)
                stack.push(Qt.resolvedUrl(page), props)
            }
            // The keyboard starts on the new screen: Tab goes to its first control.
            stack.currentItem.forceActiveFocus()
        }

        function onModalRequested(id, page, dismissible, properties) {
            const component = Qt.createComponent(Qt.resolvedUrl(page))
            if (component.status !== Component.Ready) {
                console.warn("Cannot show dialog", page, component.errorString())
                return
            }
            const props = Object.assign({ navigatorId: id, dismissible: dismissible,
                                          isWideLayout: Qt.binding(() => root.isWideLayout),
                                          isTall: Qt.binding(() => root.isTall) }, properties)
            const popup = component.createObject(root, props)
            root.dialogs[id] = popup
            popup.open()
        }

        function onPopRequested(id) {
            const popup = root.dialogs[id]
            if (popup) {
                delete root.dialogs[id]
                popup.closedByNavigator = true
                popup.close()
                popup.destroy(1000)
            } else if (stack.currentItem && stack.currentItem.navigatorId === id) {
                stack.pop()
                const returnTo = root.focusTrail.pop()
                if (returnTo)
                    returnTo.forceActiveFocus()
                else if (stack.currentItem)
                    stack.currentItem.forceActiveFocus()
            }
        }

        function onToastRequested(text) { toast.show(text) }
        function onErrorNoticeRequested(text) { errorNotice.show(text) }
        function onErrorNoticeCloseRequested() { errorNotice.dismiss() }
    }

    Toast {
        id: toast
    }

    ErrorNotice {
        id: errorNotice
        onShownChanged: Navigator.setErrorNoticeShown(shown)
    }
}

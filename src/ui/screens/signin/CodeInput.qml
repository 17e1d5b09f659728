import QtQuick
import QtQuick.Controls
import Tarnwick

// Six one-digit boxes. Each keeps only the last digit typed into it, selects its digit when it
// gains the focus or is clicked, and hands the focus on after a digit; the sixth digit
// completes the code at once. A whole code pasted into any box fills all six. Digits read left
// to right in every language.
Row {
    id: codeInput

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    required property SignInScreenLogic signIn
    readonly property int length: 6

    signal completed(string code)

    spacing: Theme.gap

    // The six boxes' texts joined; empty while the control is not on screen.
    function code() {
        if (!visible)
            return ""
        let joined = ""
        for (let i = 0; i < length; ++i)
            joined += boxes.itemAt(i).text
        return joined
    }

    function clear() {
        for (let i = 0; i < length; ++i)
            boxes.itemAt(i).text = ""
        focusFirst()
    }

    // A whole code: one digit per box, then on as after the sixth digit typed.
    function fill(digits) {
        for (let i = 0; i < length; ++i)
            boxes.itemAt(i).text = digits[i]
        boxes.itemAt(length - 1).focus = false
        completed(code())
    }

    function focusFirst() {
        boxes.itemAt(0).forceActiveFocus()
    }

    Repeater {
        id: boxes
        model: codeInput.length

        TextField {
            id: box

            required property int index

            objectName: "codeBox" + index
            width: 40
            height: 48
            padding: 0
            font.pixelSize: Theme.codeDigitSize
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: qsTrId("accessible_code_digit").replace("@number", index + 1)
            EnterKey.type: index < codeInput.length - 1 ? Qt.EnterKeyNext : Qt.EnterKeyDone
            background: Rectangle {
                radius: Theme.fieldRadius
                color: Theme.fieldFill
                border.width: box.activeFocus ? 2 : 1
                border.color: box.activeFocus ? Theme.primary : Theme.fieldBorder
            }

            onActiveFocusChanged: if (activeFocus) selectAll()
            onReleased: selectAll()
            onTextEdited: {
                const pasted = codeInput.signIn.wholeCode(text)
                if (pasted !== "") {
                    codeInput.fill(pasted)
                    return
                }
                const kept = codeInput.signIn.boxText(text)
                if (kept !== text) {
                    text = kept
                    cursorPosition = text.length
                }
                if (text.length === 0)
                    return
                if (index < codeInput.length - 1)
                    boxes.itemAt(index + 1).forceActiveFocus()
                else
                    box.focus = false
                const joined = codeInput.code()
                if (joined.length === codeInput.length)
                    codeInput.completed(joined)
            }
        }
    }
}

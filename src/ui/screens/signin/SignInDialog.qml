import QtQuick
import QtQuick.Controls
import Tarnwick

// Sign-in in two pages: the address, then the six-digit code that the service mailed to it.
// A sign-in closes the dialog with {bindStatus}; a click outside closes it with nothing.
ModalDialog {
    id: dialog

    focus: true

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
    }

    SignInScreenLogic {
        id: signIn
    }

    Connections {
        target: dialog
        function onClosed() { signIn.dialogClosed() }
    }
    Connections {
        target: signIn
        function onPageChanged() { codeInput.focusFirst() }
        function onCodeRejected() { codeInput.clear() }
    }

    component Title: Text {
        width: parent.width
        color: Theme.plainText
        font.pixelSize: Theme.stepTitleSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    component Subtitle: Text {
        width: parent.width
        font.pixelSize: Theme.messageSize
        color: Theme.secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    contentItem: MascotCard {
        cardWidth: 330

        Column {
            objectName: "emailPage"
            width: parent.width
            spacing: Theme.groupGap
            visible: signIn.page === 1

            Title { objectName: "signInTitle"; text: qsTrId("user_center_account_login_email_title") }
            Subtitle { text: qsTrId("user_center_account_login_email_tips") }
            Column {
                width: parent.width
                spacing: Theme.lineGap

                Text {
                    id: emailLabel
                    width: parent.width
                    text: qsTrId("user_center_account_login_email_text")
                    font.pixelSize: Theme.captionSize
                    color: signIn.emailFormatError ? Theme.alert : Theme.secondaryText
                }
                TextField {
                    id: emailField
                    objectName: "emailField"
                    width: parent.width
                    placeholderText: qsTrId("user_center_account_login_email_hint")
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    font.pixelSize: Theme.bodySize
                    focus: signIn.page === 1
                    Accessible.name: emailLabel.text
                    Accessible.description: placeholderText
                    Keys.onReturnPressed: if (signIn.emailValid) signIn.requestCode()
                    Keys.onEnterPressed: if (signIn.emailValid) signIn.requestCode()
                    onTextChanged: signIn.email = text
                    background: Rectangle {
                        radius: Theme.fieldRadius
                        color: Theme.surface
                        border.width: emailField.activeFocus ? 2 : 1
                        border.color: signIn.emailFormatError ? Theme.alert
                                    : emailField.activeFocus ? Theme.primary : Theme.fieldBorder
                    }
                }
                Text {
                    objectName: "emailFormatError"
                    width: parent.width
                    visible: signIn.emailFormatError
                    text: qsTrId("user_center_account_login_email_from_error")
                    font.pixelSize: Theme.captionSize
                    color: Theme.alert
                }
            }
            PrimaryButton {
                objectName: "continueButton"
                width: parent.width
                text: qsTrId("continue")
                enabled: signIn.emailValid
                grey: !enabled
                onClicked: signIn.requestCode()
            }
        }

        Column {
            objectName: "codePage"
            width: parent.width
            spacing: Theme.groupGap
            visible: signIn.page !== 1

            Title { objectName: "codeTitle"; text: qsTrId("user_center_account_login_qr_code_title") }
            Subtitle { text: qsTrId("user_center_account_login_qr_code_tips") }
            CodeInput {
                id: codeInput
                anchors.horizontalCenter: parent.horizontalCenter
                signIn: signIn
                onCompleted: code => signIn.confirmCode(code)
            }
            Text {
                objectName: "resendButton"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: signIn.resendText
                enabled: signIn.resendSeconds === 0
                font.pixelSize: Theme.detailSize
                color: enabled ? Theme.primaryText : Theme.secondaryText
                wrapMode: Text.Wrap
                Accessible.ignored: true

                PressArea {
                    name: parent.text
                    onActivated: signIn.requestCode()
                }
            }
            PrimaryButton {
                id: confirmButton
                objectName: "confirmButton"
                width: parent.width
                text: signIn.busy ? "" : qsTrId("user_center_account_login_qr_code_confirm")
                enabled: !signIn.busy
                onClicked: signIn.confirmCode(codeInput.code())

                BusyIndicator {
                    objectName: "confirmBusy"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: signIn.busy
                    visible: signIn.busy
                    palette.dark: Theme.textOnPrimary
                }
            }
        }

        Text {
            objectName: "signInError"
            width: parent.width
            visible: signIn.errorText !== ""
            text: signIn.errorText
            textFormat: Text.PlainText
            color: Theme.alert
            font.pixelSize: Theme.detailSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}

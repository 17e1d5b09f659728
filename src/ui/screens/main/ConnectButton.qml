import QtQuick
import Qt.labs.lottieqt
import Tarnwick

// The big connect button: the mascot, its floating glasses with the state's label bouncing
// above it, and a beating heart while connected. A tap anywhere reports the state shown.
Item {
    id: button

    property int connectState: VpnState.ConnectState.Disconnected
    property real side: 380
    signal tapped(int shownState)

    readonly property bool connected: connectState === VpnState.ConnectState.Connected
    readonly property string stateText: connectState === VpnState.ConnectState.Connected ? qsTrId("main_pux_btn_connected")
                                      : connectState === VpnState.ConnectState.Connecting ? qsTrId("main_pux_btn_connecting")
                                      : qsTrId("main_pux_btn_waiting")
    // Whether the window can be seen: the decorations move only then.
    property bool onScreen: true
    // The label keeps this far from the square's edges.
    readonly property real labelMargin: 4
    // The scale follows the side only in steps larger than 0.05, so small resizes keep the bounce smooth.
    property real scaleFactor: side / 380
    onSideChanged: if (Math.abs(side / 380 - scaleFactor) > 0.05) scaleFactor = side / 380

    width: side
    height: side
    clip: true

    Image {
        anchors.fill: parent
        Accessible.ignored: true
        source: "qrc:/qt/qml/Tarnwick/assets/images/pux.png"
        // Decoded at the size shown, so that a frame of the bounce copies its pixels instead of
        // scaling them down again.
        sourceSize: Qt.size(Math.ceil(button.side * Screen.devicePixelRatio), Math.ceil(button.side * Screen.devicePixelRatio))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    LottieAnimation {
        id: heart
        objectName: "heart"
        readonly property bool beating: button.connected && button.onScreen
        visible: button.connected
        source: "qrc:/qt/qml/Tarnwick/assets/love.json"
        loops: LottieAnimation.Infinite
        autoPlay: false
        onBeatingChanged: beating ? play() : pause()
        onStatusChanged: if (status === LottieAnimation.Ready && beating) play()
        // Fitted to a box 120 × scale wide, its right edge 50 × scale in from the right edge.
        scale: 120 * button.scaleFactor / 200
        transformOrigin: Item.TopLeft
        x: button.width - 50 * button.scaleFactor - 120 * button.scaleFactor
        y: 250 * button.scaleFactor
    }

    Item {
        id: floating
        objectName: "floatingPart"
        property real offset: 0
        x: 40 * button.scaleFactor
        // On whole pixels: a frame that moves the glasses by less than a pixel draws nothing
        // new, and one that moves them copies their pixels instead of resampling them.
        y: Math.round(62 * button.scaleFactor + offset)
        width: 200 * button.scaleFactor
        height: glasses.height

        Image {
            id: glasses
            width: 120 * button.scaleFactor
            height: width
            source: "qrc:/qt/qml/Tarnwick/assets/images/glass.svg"
            sourceSize: Qt.size(width * 2, height * 2)
        }

        // The label's box: 150 × scale wide (more when a language needs it), its bottom 100 × scale
        // above the floating part's bottom, and no taller than the room left above the floating
        // part at the top of its bounce, so that every phase shows the whole label. A label that
        // does not fit at size 20 is set smaller.
        Text {
            id: label
            objectName: "connectLabel"
            readonly property real bottomEdge: floating.height - 100 * button.scaleFactor
            readonly property real highestFloat: 62 * button.scaleFactor - 42 * button.scaleFactor
            width: Math.min(button.width - 2 * button.labelMargin, Math.max(150 * button.scaleFactor, 240))
            x: Math.max(button.labelMargin - floating.x, 75 * button.scaleFactor - width / 2)
            height: highestFloat + bottomEdge - button.labelMargin
            y: bottomEdge - height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            wrapMode: Text.Wrap
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
            textFormat: Text.PlainText
            color: Theme.alert
            // Readable wherever on the mascot the wider label falls.
            style: Text.Outline
            styleColor: Theme.halo
            font.pixelSize: Theme.stateLabelSize
            font.weight: 700
            text: button.stateText
            Accessible.ignored: true
            // Drawn once into a layer: a frame of the bounce then moves the finished picture
            // instead of setting the outlined text again.
            layer.enabled: true
        }
    }

    SequentialAnimation {
        id: bounce
        loops: Animation.Infinite
        readonly property int period: button.connectState === VpnState.ConnectState.Disconnected ? 1800 : 1000

        NumberAnimation {
            target: floating; property: "offset"
            to: -42 * button.scaleFactor
            duration: bounce.period
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
        NumberAnimation {
            target: floating; property: "offset"
            to: 0
            duration: bounce.period
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    // Connected: the glasses stop where they are; otherwise they keep bouncing at the state's pace
    // while the window is seen.
    // (It reads the state itself: a handler of the state's change may run before `connected` follows.)
    function updateBounce() {
        bounce.stop()
        if (connectState !== VpnState.ConnectState.Connected && onScreen)
            bounce.start()
    }
    onConnectStateChanged: updateBounce()
    onOnScreenChanged: updateBounce()
    onScaleFactorChanged: updateBounce()
    Component.onCompleted: updateBounce()

    // A screen reader hears the state the button shows; pressing it acts on that state.
    PressArea {
        objectName: "connectPress"
        frameRadius: 24
        name: button.stateText
        onActivated: button.tapped(button.connectState)
    }
}

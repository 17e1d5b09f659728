import QtQuick
import Tarnwick

// The last minute of both directions' rates: the newest at the trailing end (the right, or the
// left in a right-to-left language, where time runs leftward). It paints only when new rates
// arrive or its size, direction or scheme changes, so it costs nothing while the tunnel is down or the
// window cannot be seen.
Canvas {
    id: graph

    // Points of x: seconds before the newest rate, y: bytes per second.
    property var upPoints: []
    property var downPoints: []
    // Bytes per second at the top edge.
    property real scale: 1024
    readonly property real span: 60
    readonly property bool rightToLeft: Theme.rightToLeft
    readonly property bool dark: Theme.dark

    Accessible.role: Accessible.Graphic

    onUpPointsChanged: requestPaint()
    onDownPointsChanged: requestPaint()
    onScaleChanged: requestPaint()
    onRightToLeftChanged: requestPaint()
    onDarkChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function xOf(age) {
        const fromLeadingEdge = (span - Math.min(age, span)) / span * width
        return rightToLeft ? width - fromLeadingEdge : fromLeadingEdge
    }
    function yOf(rate) {
        return height - 1 - Math.min(rate / scale, 1) * (height - 2)
    }
    function trace(context, points) {
        context.beginPath()
        for (let i = 0; i < points.length; ++i) {
            if (i === 0)
                context.moveTo(xOf(points[i].x), yOf(points[i].y))
            else
                context.lineTo(xOf(points[i].x), yOf(points[i].y))
        }
    }

    onPaint: {
        const context = getContext("2d")
        context.reset()
        context.strokeStyle = Theme.divider
        context.lineWidth = 1
        for (const fraction of [0, 0.5, 1]) {
            const y = Math.round(yOf(fraction * scale)) + 0.5
            context.beginPath()
            context.moveTo(0, y)
            context.lineTo(width, y)
            context.stroke()
        }
        if (downPoints.length > 1) {
            trace(context, downPoints)
            context.lineTo(xOf(downPoints[downPoints.length - 1].x), height)
            context.lineTo(xOf(downPoints[0].x), height)
            context.closePath()
            context.fillStyle = Qt.rgba(Theme.trafficDown.r, Theme.trafficDown.g, Theme.trafficDown.b, 0.15)
            context.fill()
            trace(context, downPoints)
            context.strokeStyle = Theme.trafficDown
            context.lineWidth = 2
            context.stroke()
        }
        if (upPoints.length > 1) {
            trace(context, upPoints)
            context.strokeStyle = Theme.trafficUp
            context.lineWidth = 2
            context.stroke()
        }
    }
}

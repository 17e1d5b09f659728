// The floor the client's window is measured against: the smallest Qt Quick window of the same
// size, a white rectangle, shown as Qt shows any window by default. It runs until it is ended.
#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { color: \"white\"; Rectangle { anchors.fill: parent; color: \"white\" } }", QUrl());
    const std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        qCritical().noquote() << component.errorString();
        return 1;
    }
    window->resize(MainWindow::width, MainWindow::height);
    window->show();
    return QGuiApplication::exec();
}

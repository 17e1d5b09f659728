/*
 * Shows a dialog that can gain lines while it is open, its lifetime shared between the caller and
 * a coroutine waiting for it to close.
 */
#include "ScenarioDialog.h"

#include "app/Navigator.h"

#include <QJSEngine>

namespace {
/** Keeps the dialog alive until the user closes it. */
QCoro::Task<> keepWhileShown(Navigator &navigator, std::shared_ptr<ScenarioDialog> dialog)
{
    QVariantMap properties;
    // QML gets a bare pointer that keeps nothing alive; the coroutine's own shared pointer does so
    // until the wait ends.
    properties.insert(QStringLiteral("dialog"), QVariant::fromValue(static_cast<QObject *>(dialog.get())));
    co_await navigator.showModal(QStringLiteral("scenario"), true, properties);
}
} // namespace

ScenarioDialog::ScenarioDialog(QString title, QString buttonLabel, QString firstLine)
    : m_title(std::move(title)), m_buttonLabel(std::move(buttonLabel)), m_lines{std::move(firstLine)}
{
    // The shared owners decide when it goes, never QML's collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

std::shared_ptr<ScenarioDialog> ScenarioDialog::show(Navigator &navigator, QString title, QString buttonLabel,
                                                     QString firstLine)
{
    auto dialog = std::make_shared<ScenarioDialog>(std::move(title), std::move(buttonLabel), std::move(firstLine));
    // Not awaited on purpose: a QCoro task runs on after its handle is dropped.
    keepWhileShown(navigator, dialog);
    return dialog;
}

void ScenarioDialog::addLine(const QString &line)
{
    m_lines.append(line);
    Q_EMIT linesChanged();
}

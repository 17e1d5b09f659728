/*
 * Keeps each text of the dialog twice: as the function that writes it and as the string last
 * written. `write` makes all strings anew at construction and on a language change, while
 * `addLine` extends both line lists, which must keep the same order. `show` gives a shared pointer
 * to a coroutine that nobody awaits and that holds it until the modal closes.
 */
#include "ScenarioDialog.h"

#include "i18n/Translations.h"
#include "navigation/Navigator.h"

#include <QJSEngine>

namespace {
/** Keeps the dialog alive until the user closes it. */
QCoro::Task<> keepWhileShown(Navigator &navigator, std::shared_ptr<ScenarioDialog> dialog)
{
    QVariantMap properties;
    // The screen gets a plain pointer without a share in ownership; the coroutine's own `dialog`
    // parameter keeps the object alive during the wait.
    properties.insert(QStringLiteral("dialog"), QVariant::fromValue(static_cast<QObject *>(dialog.get())));
    co_await navigator.showModal(Navigator::Screen::Scenario, true, properties);
}
} // namespace

ScenarioDialog::ScenarioDialog(const Translations &translations, Text title, Text buttonLabel, Text firstLine)
    : m_translations(translations), m_titleText(std::move(title)), m_buttonText(std::move(buttonLabel))
{
    // The shared owners decide when it goes, never QML's collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The first line must be in place before `write`, which fills `m_lines` from this list.
    m_lineTexts.push_back(std::move(firstLine));
    write();
    connect(&translations, &Translations::localeChanged, this, [this] {
        // The strings are renewed before the signal, so bindings that read them in response get
        // the new language.
        write();
        Q_EMIT textsChanged();
    });
}

std::shared_ptr<ScenarioDialog> ScenarioDialog::show(Navigator &navigator, const Translations &translations, Text title,
                                                     Text buttonLabel, Text firstLine)
{
    auto dialog = std::make_shared<ScenarioDialog>(translations, std::move(title), std::move(buttonLabel), std::move(firstLine));
    keepWhileShown(navigator, dialog);
    return dialog;
}

void ScenarioDialog::addLine(Text line)
{
    // The text is written before the move below, which would leave `line` unfit to call.
    m_lines.append(line(m_translations));
    m_lineTexts.push_back(std::move(line));
    Q_EMIT textsChanged();
}

void ScenarioDialog::write()
{
    m_title = m_titleText(m_translations);
    m_buttonLabel = m_buttonText(m_translations);
    m_lines.clear();
    for (const Text &line : m_lineTexts)
        m_lines.append(line(m_translations));
}

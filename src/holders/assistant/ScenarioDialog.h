#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Navigator;
class Translations;

/**
 * @brief The progress dialog of an assistant flow: a title, a button label and the numbered
 * lines the flow adds as it goes.
 *
 * Each text is kept as the way to write it, so every shown text is written again when the
 * language changes while the dialog is open.
 *
 * The flow and the shown dialog share it: it stays alive while either still needs it, so a flow
 * may keep adding lines after the user closed the dialog.
 */
class ScenarioDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY textsChanged)
    Q_PROPERTY(QStringList lines READ lines NOTIFY textsChanged)

public:
    /** A text of the dialog, written in the current language of the translations it is given. */
    using Text = std::function<QString(const Translations &)>;

    ScenarioDialog(const Translations &translations, Text title, Text buttonLabel, Text firstLine);

    /** A new dialog shown over the current screen at once, without waiting for it to close. */
    static std::shared_ptr<ScenarioDialog> show(Navigator &navigator, const Translations &translations, Text title,
                                                Text buttonLabel, Text firstLine);

    const QString &title() const { return m_title; }
    const QString &buttonLabel() const { return m_buttonLabel; }
    const QStringList &lines() const { return m_lines; }
    void addLine(Text line);

Q_SIGNALS:
    void textsChanged();

private:
    void write();

    const Translations &m_translations;
    Text m_titleText;
    Text m_buttonText;
    std::vector<Text> m_lineTexts;
    QString m_title;
    QString m_buttonLabel;
    QStringList m_lines;
};

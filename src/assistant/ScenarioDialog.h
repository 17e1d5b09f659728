#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Navigator;

/**
 * @brief The progress dialog of an assistant flow: a title, a button label and the numbered
 * lines the flow adds as it goes.
 *
 * The flow and the shown dialog share it: it stays alive while either still needs it, so a flow
 * may keep adding lines after the user closed the dialog.
 */
class ScenarioDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    ScenarioDialog(QString title, QString buttonLabel, QString firstLine);

    /** A new dialog shown over the current screen at once, without waiting for it to close. */
    static std::shared_ptr<ScenarioDialog> show(Navigator &navigator, QString title, QString buttonLabel,
                                                QString firstLine);

    const QString &title() const { return m_title; }
    const QString &buttonLabel() const { return m_buttonLabel; }
    const QStringList &lines() const { return m_lines; }
    void addLine(const QString &line);

Q_SIGNALS:
    void linesChanged();

private:
    QString m_title;
    QString m_buttonLabel;
    QStringList m_lines;
};

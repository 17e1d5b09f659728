#pragma once

#include <QObject>

#include <utility>

/**
 * @brief Whether the desktop prefers a dark colour scheme, and every change of that preference
 * while the client runs. Each platform tells it its own way; until it has told, and wherever it
 * cannot, the scheme is light.
 */
class ColorSchemeSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    using QObject::QObject;

    bool dark() const { return m_dark; }

    /** Asks the desktop for its scheme and begins to follow it; never waits for the answer. */
    virtual void start() = 0;

Q_SIGNALS:
    void darkChanged();

protected:
    void setDark(bool dark)
    {
        if (std::exchange(m_dark, dark) != dark)
            Q_EMIT darkChanged();
    }

private:
    bool m_dark = false;
};

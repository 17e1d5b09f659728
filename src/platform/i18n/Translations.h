#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/**
 * @brief The built-in catalogue of the six languages and the lookup rule: the locale's full
 * code, then its language, then en_US, then en, then the key itself.
 *
 * Installed into the application as a translator, so QML's `qsTrId` follows the same rule.
 * When the system's locale changes while the client runs, `localeChanged` asks every visible
 * text to be looked up again. The application's layout direction follows the language.
 */
class Translations : public QObject
{
    Q_OBJECT
    /** The interface mirrors: the language is written right to left. */
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)

public:
    /** The catalogue's locale codes, in its order. */
    static const QStringList &localeCodes();

    /** Speaks `locale`; a change the system reports later brings its new locale. */
    explicit Translations(QLocale locale = QLocale::system(), QObject *parent = nullptr);
    /** Follows the system's locale as `systemLocale` reads it: at once, and at each change the system reports. */
    explicit Translations(std::function<QLocale()> systemLocale, QObject *parent = nullptr);
    ~Translations() override;

    const QLocale &locale() const { return m_locale; }
    /** Sets the language and lays the application out in its direction (Arabic right to left). */
    void setLocale(const QLocale &locale);
    /** The direction of the language the texts come in: a language the catalogue lacks reads as English. */
    Qt::LayoutDirection layoutDirection() const;
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

    /** The key's text in the current language; the key itself when no table holds it. */
    QString translate(const QString &key) const;
    /** `translate`, then every "@name" replaced by its value, entry by entry in order. */
    QString translateWith(const QString &key, const std::vector<std::pair<QString, QString>> &values) const;

    /** The key's text in one table, empty when that table lacks it. */
    QString textIn(const QString &localeCode, const QString &key) const;

Q_SIGNALS:
    /** The locale changed; every shown text must be looked up again. */
    void localeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Table;
    class Translator;

    const Table *tableFor(const QString &localeCode) const;
    void applyLayoutDirection() const;

    std::function<QLocale()> m_systemLocale;
    QLocale m_locale;
    std::vector<std::unique_ptr<Table>> m_tables;
    std::unique_ptr<Translator> m_translator;
};

/*
 * Looks up interface texts by key in one compiled table per language and feeds them to Qt's own
 * translation calls. The constructor loads the tables, installs a `Translator` that calls back
 * into `translate`, and watches the application for locale changes. `m_locale` steers both the
 * lookup and the layout direction; `setLocale` changes it, updates the direction and then signals.
 */
#include "Translations.h"

#include "LogCategories.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

// One language's table. When its file fails to load it stays in the list and yields empty texts,
// so lookups move on to the next fallback.
class Translations::Table
{
public:
    explicit Table(QString code) : code(std::move(code))
    {
        // `this->code` is needed: the parameter of the same name has already been moved from.
        if (!translator.load(QStringLiteral(":/i18n/tarnwick_%1.qm").arg(this->code)))
            qCWarning(lcI18n, "The %s language table is missing from the program", qPrintable(this->code));
    }

    QString text(const QString &key) const { return translator.translate(nullptr, key.toUtf8().constData()); }

    QString code;
    QTranslator translator;
};

/** Serves the catalogue to `qsTrId` and `QCoreApplication::translate`. */
class Translations::Translator : public QTranslator
{
public:
    explicit Translator(const Translations &catalogue) : m_catalogue(catalogue) {}

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A text with a context belongs to someone else, such as Qt's own dialogs. The null string
        // tells Qt to ask the next translator; a key without context is answered here, if need be
        // with the key itself.
        if ((context && *context) || !sourceText)
            return {};
        return m_catalogue.translate(QString::fromUtf8(sourceText));
    }
    // Nothing is loaded into this object itself, so the base class would call it empty, and Qt
    // reports installing an empty translator as failed.
    bool isEmpty() const override { return false; }

private:
    const Translations &m_catalogue;
};

const QStringList &Translations::localeCodes()
{
    static const QStringList codes{QStringLiteral("en_US"), QStringLiteral("fr_FR"), QStringLiteral("de_DE"),
                                   QStringLiteral("ja_JP"), QStringLiteral("ko_KR"), QStringLiteral("ar_SA")};
    return codes;
}

// The delegated constructor first takes the system's locale; the given one then replaces it, while
// the system reader stays for later changes.
Translations::Translations(QLocale locale, QObject *parent)
    : Translations([] { return QLocale::system(); }, parent)
{
    m_locale = std::move(locale);
    applyLayoutDirection();
}

Translations::Translations(std::function<QLocale()> systemLocale, QObject *parent)
    : QObject(parent),
      m_systemLocale(std::move(systemLocale)),
      m_locale(m_systemLocale()),
      m_translator(std::make_unique<Translator>(*this))
{
    // The tables are filled before the translator is installed, so it can answer from the first
    // call. Without an application object, neither translator nor event filter is installed, and
    // direct lookups still work.
    for (const QString &code : localeCodes())
        m_tables.push_back(std::make_unique<Table>(code));
    if (auto *app = QCoreApplication::instance()) {
        QCoreApplication::installTranslator(m_translator.get());
        app->installEventFilter(this);
    }
    applyLayoutDirection();
}

Translations::~Translations()
{
    // Withdrawn from Qt while the locale and tables it reads still exist.
    QCoreApplication::removeTranslator(m_translator.get());
}

void Translations::setLocale(const QLocale &locale)
{
    m_locale = locale;
    // The direction is set before the signal, so listeners that redraw already find the new one.
    applyLayoutDirection();
    Q_EMIT localeChanged();
}

Qt::LayoutDirection Translations::layoutDirection() const
{
    const QString language = QLocale::languageToCode(m_locale.language());
    // Compares the language part only: ar_EG matches ar_SA and gets right to left, while he_IL
    // matches nothing and stays left to right, like the English texts it will show.
    for (const QString &code : localeCodes())
        if (code.section(u'_', 0, 0) == language)
            return m_locale.textDirection();
    return Qt::LeftToRight;
}

void Translations::applyLayoutDirection() const
{
    // Only a GUI application has a layout direction; a console program or a test without one skips
    // this.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(layoutDirection());
}

const Translations::Table *Translations::tableFor(const QString &localeCode) const
{
    for (const auto &table : m_tables)
        if (table->code == localeCode)
            return table.get();
    return nullptr;
}

QString Translations::textIn(const QString &localeCode, const QString &key) const
{
    const Table *table = tableFor(localeCode);
    return table ? table->text(key) : QString();
}

QString Translations::translate(const QString &key) const
{
    const QString language = QLocale::languageToCode(m_locale.language());
    const QString fullCode = language + u'_' + QLocale::territoryToCode(m_locale.territory());
    if (QString text = textIn(fullCode, key); !text.isEmpty())
        return text;
    // fr_CA has no table of its own, so its language part "fr" finds fr_FR here. A key missing
    // there goes on to the English fallback.
    for (const auto &table : m_tables) {
        if (table->code.section(u'_', 0, 0) == language) {
            if (QString text = table->text(key); !text.isEmpty())
                return text;
            break; // each language occurs once in the catalogue
        }
    }
    for (const QString &fallback : {QStringLiteral("en_US"), QStringLiteral("en")}) {
        if (QString text = textIn(fallback, key); !text.isEmpty())
            return text;
    }
    return key;
}

QString Translations::translateWith(const QString &key, const std::vector<std::pair<QString, QString>> &values) const
{
    QString text = translate(key);
    // Each replacement works on the result of the one before. A name that begins another must
    // therefore come after it: "id" placed before "idx" would consume the start of "@idx".
    for (const auto &[name, value] : values)
        text.replace(u'@' + name, value);
    return text;
}

bool Translations::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed, never swallowed. The system's locale is read when the timer
    // fires, and the timer is dropped if this object is destroyed first.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) {
        // Let the event that announced the change finish before everything is redrawn.
        QTimer::singleShot(0, this, [this] { setLocale(m_systemLocale()); });
    }
    return QObject::eventFilter(watched, event);
}

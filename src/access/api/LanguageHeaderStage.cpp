#include "LanguageHeaderStage.h"

#include "HeaderList.h"

#include <QLocale>
#include <QRegularExpression>

void LanguageHeaderStage::onRequest(HeaderList &headers) const
{
    headers.set(QStringLiteral("Accept-Language"), languageTag());
}

QString LanguageHeaderStage::languageTag()
{
    // The first of the user's preferred locales, as the system names it (QLocale::system()
    // would fill in a likely country that the user never chose).
    const QLocale system = QLocale::system();
    return languageTagOf(system.uiLanguages().value(0, system.name()));
}

QString LanguageHeaderStage::languageTagOf(const QString &localeName)
{
    static const QRegularExpression separators(QStringLiteral("[-_.@]"));
    const QStringList parts = localeName.split(separators);
    // After the language may come a script (four letters), then the region: two letters or three digits.
    static const QRegularExpression region(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
    QString country;
    for (qsizetype i = 1; i < parts.size() && i <= 2; ++i) {
        if (region.match(parts.at(i)).hasMatch()) {
            country = parts.at(i).toUpper();
            break;
        }
    }
    return parts.value(0).toLower() + u'_' + (country.isEmpty() ? QStringLiteral("null") : country);
}

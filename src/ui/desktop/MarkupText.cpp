#include "MarkupText.h"

QString markupEscaped(const QString &text)
{
    // toHtmlEscaped leaves the single quote, which an attribute may be quoted with.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

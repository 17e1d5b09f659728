#include "DesktopExec.h"

QString desktopExecArgument(const QString &program)
{
    // Inside the quotes a backslash escapes ", `, $ and itself; the value as a whole then
    // doubles every backslash, and a field code's % is written %%.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

#include "DesktopExec.h"

Outcome<QString> desktopExecArgument(const QString &program)
{
    // GLib looks for the Exec line's first word as written, before it expands field codes: a
    // path with a % (which the line must write %%) is never found, so the entry would never run.
    if (program.contains(u'%'))
        return Outcome<QString>::failure(QStringLiteral("A desktop entry cannot start a program whose path contains \"%\": ") + program);
    // Inside the quotes a backslash escapes ", `, $ and itself. The line is then a key file
    // string, whose own escapes carry backslashes and the characters that would end or trim it.
    QString line = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$')
            line += QStringLiteral("\\\\"); // the quoting backslash, itself escaped as a key file string
        switch (c.unicode()) {
        case u'\\': line += QStringLiteral("\\\\\\\\"); break;
        case u'\n': line += QStringLiteral("\\n"); break;
        case u'\t': line += QStringLiteral("\\t"); break;
        case u'\r': line += QStringLiteral("\\r"); break;
        default: line += c;
        }
    }
    return line + u'"';
}

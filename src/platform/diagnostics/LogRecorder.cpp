/*
 * Copies each Qt log message to the previous handler and then, while a file is open, to the
 * rotating log. `start` opens the file and hooks `record` into Qt; `record` may run on any thread,
 * so the file and folder are touched under the mutex of the one `Recording`. A failed write drops
 * the file but leaves the handler in place, and a later `start` then only supplies a new file.
 */
#include "LogRecorder.h"

#include "LogCategories.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include <memory>

namespace {

/** The one log of the process: the message handler is process-wide, so is this. */
struct Recording
{
    QMutex mutex;
    std::unique_ptr<RotatingLogFile> file;
    QString folder;
    QtMessageHandler console = nullptr; ///< the handler before this one: kept, since a message on another thread may still be passing
    bool installed = false;
};

Recording &recording()
{
    static Recording instance;
    return instance;
}

QString consoleOnly(const QString &reason)
{
    return QStringLiteral("The log file cannot be written; the log goes to the console only: ") + reason;
}

void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Recording &state = recording();
    // The console comes first and outside the lock, so a message is printed whatever becomes of
    // the file.
    state.console(type, context, message);
    QString failure;
    {
        const QMutexLocker lock(&state.mutex);
        // No file is held after a failed write or after `stop`, when a late message can still
        // arrive here.
        if (!state.file)
            return;
        const QString line = LogRecorder::formatLine(QDateTime::currentDateTimeUtc(), type, context.category, message);
        const auto written = state.file->append(line.toUtf8());
        if (written.ok())
            return;
        // Dropping the file makes later messages return early above, which is why the warning
        // below appears once per failure and not for each message.
        state.file.reset();
        state.folder.clear();
        failure = written.error();
    }
    // Straight to the console: Qt hands a message logged inside a handler to stderr alone.
    const QMessageLogContext here(__FILE__, __LINE__, Q_FUNC_INFO, lcApp().categoryName());
    state.console(QtWarningMsg, here, consoleOnly(failure));
}

const char *typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "unknown";
}

} // namespace

QString LogRecorder::defaultFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tarnwick");
#else
    // Qt 6.4 has no state location: the XDG rule, by hand.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The unset variable reads as an empty text, which is not absolute either, so both an unset
    // and a relative value fall back to the home folder.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Tarnwick");
#endif
}

bool LogRecorder::start(const QString &folder, qint64 capBytes)
{
    auto file = std::make_unique<RotatingLogFile>(folder, capBytes);
    // Opened before the mutex is taken: on a restart `record` is already the handler, and this
    // warning would wait forever for a lock its own thread holds.
    if (const auto opened = file->open(); !opened.ok()) {
        qCWarning(lcApp).noquote() << consoleOnly(opened.error());
        return false;
    }
    Recording &state = recording();
    const QMutexLocker lock(&state.mutex);
    state.file = std::move(file);
    state.folder = folder;
    // Installed once only. A second install would return `record` itself as the previous handler,
    // and it would then call itself without end.
    if (!state.installed)
        state.console = qInstallMessageHandler(record);
    state.installed = true;
    return true;
}

void LogRecorder::stop()
{
    Recording &state = recording();
    const QMutexLocker lock(&state.mutex);
    // `console` keeps its value after this, for a thread that is still inside `record`.
    if (state.installed)
        qInstallMessageHandler(state.console);
    state.installed = false;
    state.file.reset();
    state.folder.clear();
}

QString LogRecorder::folder()
{
    Recording &state = recording();
    const QMutexLocker lock(&state.mutex);
    return state.folder;
}

QString LogRecorder::formatLine(const QDateTime &time, QtMsgType type, const char *category, const QString &message)
{
    // The cut comes before the escaping, so the written text can be longer than the limit: 4000
    // line feeds become 8000 characters. Escaping keeps one message on one line, which is what
    // `RotatingLogFile::lastLines` counts.
    QString text = message.left(maxMessageLength);
    text.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return time.toUTC().toString(Qt::ISODateWithMs) + u' ' + QLatin1String(typeName(type)) + u' '
        + QLatin1String(category ? category : "default") + QStringLiteral(": ") + text + u'\n';
}

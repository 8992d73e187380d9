/*
 * Writes the run log. outcomeName gives each outcome its fixed word. runLogLine formats one line
 * of key=value pairs from a report. appendRunLog makes the folder, opens the file, and appends
 * that line stamped with the local time. The job value is quoted and escaped so that one run stays
 * on one line.
 */
#include "RunLog.h"

#include "base/RegularFile.h"
#include "settings/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::cli {

namespace {

// A value in double quotes on one line: quotes and backslashes escaped,
// line breaks and other control characters written as \n or \xHH.
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // A quote becomes \" and a backslash becomes \\, so a closing quote inside a job name
        // cannot end the value early.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString localTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Turned into a fixed offset from UTC so that the ISO text carries that offset, such as
    // +01:00.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

const char* outcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Synchronised:
        return "synchronised";
    case RunOutcome::Identical:
        return "identical";
    case RunOutcome::DryRun:
        return "dry-run";
    case RunOutcome::Failed:
        return "failed";
    case RunOutcome::Cancelled:
        return "cancelled";
    case RunOutcome::NotRun:
        return "not-run";
    }
    // Reached only for a value outside the enum, since the switch names every enumerator.
    return "failed";
}

QString runLogPath()
{
    return keptFilePath(KeptFile::RunLog);
}

QString runLogLine(const RunReport& report, const QString& isoTime)
{
    // Without a .sync file, the job is named by its two locations joined by " <-> ".
    const QString job = report.job.isEmpty() ? report.primary + QStringLiteral(" <-> ") + report.secondary : report.job;
    // Counted for Synchronised and Failed outcomes and clamped at zero: toApply 4 and failed 1
    // give applied=3. Any other outcome gives 0.
    const std::int64_t applied = report.outcome == RunOutcome::Synchronised || report.outcome == RunOutcome::Failed
        ? std::max<std::int64_t>(0, report.toApply - report.failed)
        : 0;
    return QStringLiteral("%1 job=%2 differences=%3 applied=%4 failed=%5 outcome=%6 exit=%7\n")
        .arg(isoTime, quoted(job))
        .arg(report.differences)
        .arg(applied)
        .arg(report.failed)
        .arg(QString::fromLatin1(outcomeName(report.outcome)))
        .arg(report.exitCode);
}

bool appendRunLog(const RunReport& report, QString& error)
{
    const QString path = runLogPath();
    const QString folder = QFileInfo(path).absolutePath();
    const QString cannotWrite = QStringLiteral("cannot write the run log %1: ").arg(path);
    // Fails before the file is touched when the folder cannot be made.
    if (!makePrivateFolder(folder)) {
        error = cannotWrite + QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    // Created owner-only: the line names folders and FTP servers. Only a
    // regular file: appending to a named pipe would wait for a reader.
    FileProblem problem;
    const int fd = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, problem);
    if (fd < 0) {
        error = fileProblemText(QStringLiteral("the run log"), path, problem);
        return false;
    }
    QFile log;
    // If the open fails, the descriptor is closed by hand. Once the open succeeds, AutoCloseHandle
    // has QFile close it.
    if (!log.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = cannotWrite + log.errorString();
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR); // also a log made by hand
    const QByteArray line = runLogLine(report, localTimeNow()).toUtf8();
    // A short write and a failed flush both count as failure.
    if (log.write(line) != line.size() || !log.flush()) {
        error = cannotWrite + log.errorString();
        return false;
    }
    return true;
}

} // namespace corvane::cli

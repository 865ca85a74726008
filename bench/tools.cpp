/*
 * Finds command-line programs and runs them one at a time, blocking the caller until each exits.
 * Both runners go through one helper that throws when a program fails to start, crashes or takes
 * too long; they differ in whether a nonzero exit code is returned or thrown.
 */
#include "tools.h"

#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>
#include <string>

QString find_tool(const char *name)
{
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        throw std::runtime_error(std::string("no ") + name + " on the PATH");
    return path;
}

namespace {

// Runs it to its end, throwing when it does not exit by itself.
void run_to_end(QProcess &process, const QString &program, const QStringList &arguments,
                const QString &folder)
{
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The wait, ten minutes at most, also fails when the program never started. A crash counts as
    // finished, hence the second test. On a timeout the throw destroys the caller's QProcess,
    // which kills the program.
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error(
            (program + QStringLiteral(" failed: ") + process.errorString()).toStdString());
}

} // namespace

int tool_exit_code(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    run_to_end(process, program, arguments, folder);
    return process.exitCode();
}

void run_tool(const QString &program, const QStringList &arguments, const QString &folder,
              const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    run_to_end(process, program, arguments, folder);
    if (process.exitCode() != 0)
        throw std::runtime_error(
            (program + QStringLiteral(" failed: exit code ") + QString::number(process.exitCode()))
                .toStdString());
}

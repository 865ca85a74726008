#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The full path of a program on the PATH.
QString find_tool(const char *name);

// Runs a program to its end in the folder, its output dropped and its errors passed on, and
// throws unless it exits with 0.
void run_tool(const QString &program, const QStringList &arguments, const QString &folder = {},
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// The same, returning its exit code, and throwing only when it does not exit by itself.
int tool_exit_code(const QString &program, const QStringList &arguments,
                   const QString &folder = {});

#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelvarin::testing {

// One finished run of zelvarin-cli (ZELVARIN_CLI, set by the test's CMake file).
struct CliRun {
    int exitCode = -1;  // -1: crashed or timed out
    QString out;
    QString err;
    qint64 ms = 0;
    QStringList outLines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// `as`: a command line that runs the CLI as someone else (empty: as this process).
inline CliRun RunCli(const QStringList& args, int timeoutMs = 30000, QStringList as = {}) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    as << QStringLiteral(ZELVARIN_CLI) << args;
    p.start(as.takeFirst(), as);
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.ms = t.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace zelvarin::testing

/*
 * Stores the alert secrets through QtKeychain under one service name, turning its asynchronous
 * jobs into blocking calls. RunJob spins a local event loop until the job finishes or 10 s pass,
 * and a missing entry counts as success.
 */
#include "gui/notify/secret_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace zelvarin {

namespace {

const QString kService = QStringLiteral("Zelvarin");

// Runs a keychain job to its end, or gives up after 10 s (no secret service answering).
bool RunJob(QKeychain::Job& job, QString& error) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack, so QtKeychain must not delete it itself.
    job.setAutoDelete(false);
    job.start();
    // User input is held back while waiting, so the window cannot take clicks during a store call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        error = QStringLiteral("密钥存储无响应");
        return false;
    }
    // A missing entry is not an error here, so deleting a secret that was never saved succeeds.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        error = job.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString KeychainSecretStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    QString error;
    // RunJob accepts EntryNotFound, so read also demands NoError to return empty for a missing
    // secret.
    if (!RunJob(job, error) || job.error() != QKeychain::NoError) return QString();
    return job.textData();
}

bool KeychainSecretStore::write(const QString& key, const QString& value, QString& error) {
    if (value.isEmpty()) {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        return RunJob(job, error);
    }
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(value);
    return RunJob(job, error);
}

}  // namespace zelvarin

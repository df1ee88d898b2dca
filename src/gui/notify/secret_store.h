#pragma once

#include <QString>

namespace zelvarin {

// Where the window keeps the alert secrets: the desktop's secret store in production, a map in
// tests. Nothing else in the program ever holds them on disk.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // Empty when none is stored or the store cannot be reached.
    virtual QString read(const QString& key) = 0;
    // An empty value removes the secret. False with the reason on failure.
    virtual bool write(const QString& key, const QString& value, QString& error) = 0;
};

inline const QString kSmtpPasswordKey = QStringLiteral("smtp_password");
inline const QString kWebhookSecretKey = QStringLiteral("webhook_secret");

// QtKeychain (the freedesktop secret service, KWallet); each call waits at most 10 s.
class KeychainSecretStore : public SecretStore {
  public:
    QString read(const QString& key) override;
    bool write(const QString& key, const QString& value, QString& error) override;
};

}  // namespace zelvarin

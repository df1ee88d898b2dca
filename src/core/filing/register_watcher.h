#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace zelvarin {

// Tells a window when another program changed the shared register: PostgreSQL notifies every
// listening connection when 备案表 or the incidents change (db init installs the triggers).
// The watcher keeps a connection of its own for that and, when the server goes away, says so
// once and keeps trying again every few seconds. On an SQLite file it does nothing.
class RegisterWatcher : public QObject {
    Q_OBJECT
  public:
    explicit RegisterWatcher(QObject* parent = nullptr);
    ~RegisterWatcher() override;

    // Starts watching the database at location; false for a file (nothing to watch) or a URI
    // that cannot be used.
    bool watch(const QString& location);
    void stop();

  signals:
    // A table of the register changed: "备案表" or "incidents".
    void changed(const QString& table);
    // The watching connection was lost (with the reason) / is back; changes made meanwhile
    // are not announced, so a window reloads after reconnected().
    void connectionLost(const QString& why);
    void reconnected();

  private:
    bool connectToServer();
    void check();

    QString location_;
    QString connectionName_;
    QTimer timer_;
    bool lost_ = false;
};

// The channel the triggers notify, and the statements that install them (PostgreSQL only).
QString RegisterChannel();
QStringList ChangeNotificationStatements();

}  // namespace zelvarin

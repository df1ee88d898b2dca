#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zelvarin {

// The database file as a whole, from the 备案 menu: back it up beside itself, restore it
// from a backup, compact it.
class DatabaseCommands : public QObject {
    Q_OBJECT
  public:
    explicit DatabaseCommands(QWidget* window, QObject* parent = nullptr);

  public slots:
    void backup();          // 数据库备份
    void restore();         // 数据库恢复
    void compact();         // 数据库压缩
    void chooseDatabase();  // 数据库连接...

  signals:
    // The database now holds other records: the filing list must be read again.
    void databaseReplaced();
    // Another register was chosen (数据库连接...): everything showing it reads again.
    void databaseChosen();

  private:
    bool leftToTheServer();

    QPointer<QWidget> window_;
};

}  // namespace zelvarin

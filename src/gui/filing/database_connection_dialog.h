#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace zelvarin {

// 数据库连接...: which register the window works on, an SQLite file or a PostgreSQL server
// (postgresql://user@host:port/dbname). A location is taken only once it can be used: a URI
// with a password, or a database that cannot be opened, is refused with the reason.
class DatabaseConnectionDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DatabaseConnectionDialog(const QString& current, QWidget* parent = nullptr);

    QString location() const;
    void setLocation(const QString& location);

  public slots:
    // 确定: checks the location; closes the dialog when it can be used.
    void takeLocation();
    // 默认: the program's own ipmac.mdb.
    void useDefault();

  private:
    QLineEdit* location_;
};

}  // namespace zelvarin

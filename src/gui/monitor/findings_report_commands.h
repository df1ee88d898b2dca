#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QTreeWidget;

namespace zelvarin {

// The findings list saved as a text or HTML report (监视 > 另存为), then opened in the
// application the desktop registers for it.
class FindingsReportCommands : public QObject {
    Q_OBJECT
  public:
    FindingsReportCommands(QTreeWidget* findingsList, QWidget* window, QObject* parent = nullptr);

  public slots:
    void saveText();  // 文本(*.TXT)
    void saveHtml();  // 网页(*.html)

  private:
    void save(bool html);

    QPointer<QTreeWidget> list_;
    QPointer<QWidget> window_;
};

}  // namespace zelvarin

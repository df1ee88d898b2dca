#pragma once

#include <QLabel>
#include <QStringList>

class QStatusBar;

namespace zelvarin {

// The one status-bar panel for what the program shows beyond its own status texts (alerts
// waiting or given up, and whatever comes later): it stands after those texts, which stay as
// they are; each part sets its own text, shown in the order the parts first spoke, and the
// panel hides while every part is empty.
class StatusExtrasPanel : public QLabel {
    Q_OBJECT
  public:
    // The panel of a status bar, added as its last permanent widget when first asked for.
    static StatusExtrasPanel* of(QStatusBar* bar);

    // part: a name of the part's own ("alerts"); an empty text takes the part away.
    void setPart(const QString& part, const QString& text, const QString& toolTip = QString());
    QString partText(const QString& part) const;

  private:
    explicit StatusExtrasPanel(QWidget* parent);
    void refresh();

    struct Part {
        QString name;
        QString text;
        QString toolTip;
    };
    QList<Part> parts_;
};

}  // namespace zelvarin

#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QPushButton;

namespace zelvarin {

// The record editor: adds a filing record (CurrentRecordId empty when it opens) or modifies
// the record CurrentRecordId names. Box Text1(i) holds stored column i + 1.
class FormAddJF : public QDialog {
    Q_OBJECT
  public:
    explicit FormAddJF(QWidget* parent = nullptr);

    static constexpr int kBoxCount = 16;
    QString boxText(int index) const;
    void setBoxText(int index, const QString& text);

    bool AddMode() const { return addMode_; }
    QString OriginalIP() const { return originalIP_; }
    QString OriginalMAC() const { return originalMAC_; }

  signals:
    // A record was written; the filing list is rebuilt from the table.
    void recordSaved();

  public slots:
    void save();         // XPButton1(0) "保存"
    void startAdding();  // XPButton1(2) "添加"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void load();
    void ClearFields();
    bool refuseDuplicates(const QString& ip, const QString& mac);
    bool write();
    void checkIpBox();
    void checkMacBox();
    void refuse(int box, const QString& text, const QString& title);

    std::array<QWidget*, kBoxCount> boxes_{};
    bool addMode_ = true;
    QString originalIP_;
    QString originalMAC_;
};

}  // namespace zelvarin

#pragma once

#include "core/filing/filing_store.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <array>

class QLabel;
class QPushButton;

namespace zelvarin {

// The record editor: adds a filing record (opened with an empty record id) or modifies the
// record with that id. Box i holds stored column i + 1.
class RecordEditorDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RecordEditorDialog(const QString& recordId, QWidget* parent = nullptr,
                                FilingStore& store = ProgramFilingStore());

    static constexpr int kBoxCount = 16;
    QString boxText(int index) const;
    void setBoxText(int index, const QString& text);

    bool addMode() const { return addMode_; }
    // The record to modify could not be loaded: the error has been shown, the editor is not
    // to be shown, and it saves nothing.
    bool loadFailed() const { return loadFailed_; }
    // The record being edited: after a save in add mode, the new record's id.
    QString recordId() const { return recordId_; }
    QString originalIp() const { return originalIp_; }
    QString originalMac() const { return originalMac_; }

  signals:
    // A record was written; the filing list is rebuilt from the table.
    void recordSaved();

  public slots:
    void save();         // 保存
    void startAdding();  // 添加: clears the boxes for a new record

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void load();
    void clearBoxes();
    bool refuseDuplicates(const QString& ip, const QString& mac);
    bool hasOtherRecord(const QVector<FilingRecord>& found) const;
    bool write();
    void checkIpBox();
    void checkMacBox();
    void refuse(int box, const QString& text, const QString& title);

    FilingStore& store_;
    std::array<QWidget*, kBoxCount> boxes_{};
    QString recordId_;
    bool addMode_ = true;
    bool loadFailed_ = false;
    QString originalIp_;
    QString originalMac_;
    FilingRecord loaded_;  // the record as the table held it when loaded or last saved
};

}  // namespace zelvarin

#pragma once

#include "core/memory/memory_types.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace zelvarin {

// 忽略规则: a rule prefilled from an incident (its MAC), by MAC, OUI prefix, IP or IP range,
// optionally for the incident's kind only and until a day. Accepted only with a valid rule.
class IgnoreRuleDialog : public QDialog {
    Q_OBJECT
  public:
    IgnoreRuleDialog(const Incident& from, QWidget* parent = nullptr);
    IgnoreRule rule() const { return rule_; }

  public slots:
    void accept() override;

  private:
    void prefill();
    Incident from_;
    IgnoreRule rule_;
    QComboBox* matchCombo_ = nullptr;
    QLineEdit* firstEdit_ = nullptr;
    QLineEdit* lastEdit_ = nullptr;
    QCheckBox* kindCheck_ = nullptr;
    QCheckBox* untilCheck_ = nullptr;
    QDateEdit* untilDate_ = nullptr;
    QLineEdit* noteEdit_ = nullptr;
};

// 历史: every sighting of a MAC (the addresses it had) and of an address (the MACs it had).
class HistoryDialog : public QDialog {
    Q_OBJECT
  public:
    HistoryDialog(const QString& ip, const QString& mac, QWidget* parent = nullptr);
};

// 变化: what changed between the last two runs of each range.
class ChangesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ChangesDialog(QWidget* parent = nullptr);
};

}  // namespace zelvarin

#include "gui/filing/database_connection_dialog.h"

#include "core/filing/db_location.h"
#include "core/filing/filing_store.h"
#include "core/filing/located_engine.h"
#include "gui/filing/db_failure_box.h"
#include "gui/widgets/prompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvarin {

// OK is not tied to accept directly: closing with a typed location always goes through
// takeLocation's checks. The object names give each control a fixed name to be found by.
DatabaseConnectionDialog::DatabaseConnectionDialog(const QString& current, QWidget* parent)
    : QDialog(parent), location_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("DatabaseConnectionDialog"));
    setWindowTitle(QStringLiteral("数据库连接"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("备案数据库文件，或共享的 PostgreSQL 数据库"
                                            "（postgresql://用户名@主机:端口/数据库名）：\n"
                                            "密码请放在 ~/.pgpass 中，不要写在这里。"),
                             this);
    layout->addWidget(label);
    location_->setObjectName(QStringLiteral("DatabaseLocation"));
    location_->setMinimumWidth(480);
    location_->setText(current);
    layout->addWidget(location_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QPushButton* byDefault =
        buttons->addButton(QStringLiteral("默认"), QDialogButtonBox::ResetRole);
    ok->setObjectName(QStringLiteral("DatabaseConnectionOk"));
    cancel->setObjectName(QStringLiteral("DatabaseConnectionCancel"));
    byDefault->setObjectName(QStringLiteral("DatabaseConnectionDefault"));
    connect(ok, &QPushButton::clicked, this, &DatabaseConnectionDialog::takeLocation);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(byDefault, &QPushButton::clicked, this, &DatabaseConnectionDialog::useDefault);
    layout->addWidget(buttons);
}

// Surrounding blanks are dropped, so "  a.mdb " is returned as "a.mdb", and an entry of only
// blanks comes back empty.
QString DatabaseConnectionDialog::location() const {
    return location_->text().trimmed();
}

void DatabaseConnectionDialog::setLocation(const QString& location) {
    location_->setText(location);
}

// No check is run: the caller receives an empty location.
void DatabaseConnectionDialog::useDefault() {
    location_->clear();
    accept();
}

void DatabaseConnectionDialog::takeLocation() {
    const QString chosen = location();
    // An empty or all-blank entry is taken as the default rather than read.
    if (chosen.isEmpty()) return useDefault();
    if (IsPostgresUri(chosen)) {
        QString error;
        const auto target = ParsePostgresUri(chosen, &error);
        // A URI that does not parse is refused with the parser's reason, and the box keeps the
        // text so it can be corrected.
        if (!target) {
            CurrentPrompter().message(this, error, QStringLiteral("提示"), Prompter::Icon::Warning);
            return;
        }
        // A warning is only shown; the location is still read and can be accepted.
        if (!target->warning.isEmpty())
            CurrentPrompter().message(this, target->warning, QStringLiteral("提示"),
                                      Prompter::Icon::Warning);
    }
    // Read once now: a database that cannot be used is said here, not at the next reload.
    const auto engine = FilingReaderFor(chosen);
    QVector<FilingRecord> records;
    // The records read here are discarded; only success matters. On failure ReportIfFailed shows
    // the message and the dialog stays open.
    if (!ReportIfFailed(this, FilingStore(*engine).records(records))) return;
    accept();
}

}  // namespace zelvarin

#include "core/import/import_loop.h"

#include <QElapsedTimer>

namespace zelvarin {

namespace {

// An empty cell is filed as empty text, not as null.
QString NotNull(const QString& text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

FilingRecord ValuesOf(const ImportRow& row) {
    FilingRecord record;
    for (int i = 1; i < kFilingColumnCount; ++i) record.values[i] = NotNull(row.values[i]);
    return record;
}

enum class RowStep { Written, Passed, Cancelled };

// Rows are filed in batches, each one transaction: one commit per row costs a flush each. A
// batch ends after kBatchRows rows or kBatchMilliseconds, and before every question to the
// user, so that the table is never held while the user thinks. A row counts as filed once
// its batch is committed; a crash loses the batch in progress and nothing else. Each batch
// takes the write lock when it begins (BEGIN IMMEDIATE), so another writer makes it wait
// rather than fail half-way.
constexpr int kBatchRows = 200;
constexpr qint64 kBatchMilliseconds = 100;

class Batch {
  public:
    // filed grows by the rows of each batch once they are saved.
    Batch(FilingSession& session, int* filed) : session_(session), filed_(filed) {}
    DbResult begin() {
        if (DbResult r = session_.begin(); !r) return r;
        open_ = true;
        timer_.start();
        return {};
    }
    void add() { ++rows_; }
    bool isOpen() const { return open_; }
    bool full() const {
        return open_ && (rows_ >= kBatchRows || timer_.elapsed() >= kBatchMilliseconds);
    }
    DbResult commit() {
        if (!open_) return {};
        open_ = false;
        if (DbResult r = session_.commit(); !r) {
            rows_ = 0;
            return r;
        }
        *filed_ += rows_;
        rows_ = 0;
        return {};
    }

  private:
    FilingSession& session_;
    int* filed_;
    bool open_ = false;
    int rows_ = 0;
    QElapsedTimer timer_;
};

// One row against the table: the lookup, then add, overwrite or pass over.
DbResult HandleRow(const ImportRow& row, const ImportPlan& plan, const ImportHooks& hooks,
                   FilingSession& session, Batch& batch, RowStep& step) {
    // An empty cell is looked up as the empty text it is filed as: a null would match nothing.
    bool filed = false;
    if (DbResult r = plan.key == MatchKey::Ip ? session.findByIp(NotNull(row.ip()), &filed)
                                              : session.findByMac(NotNull(row.mac()), &filed);
        !r)
        return r;
    if (filed) {
        // Only the first record the lookup gives is asked about or overwritten.
        DuplicateAnswer answer = DuplicateAnswer::Yes;
        if (plan.onDuplicate == DuplicateTreatment::Skip) {
            answer = DuplicateAnswer::No;
        } else if (plan.onDuplicate == DuplicateTreatment::Ask && hooks.ask) {
            // The session keeps the record the lookup found while the question is open.
            if (DbResult r = batch.commit(); !r) return r;
            answer = hooks.ask(row, MatchConditionText(plan.key, row));
            if (answer == DuplicateAnswer::Yes) {
                if (DbResult r = batch.begin(); !r) return r;
            }
        } else if (plan.onDuplicate == DuplicateTreatment::Ask) {
            answer = DuplicateAnswer::No;
        }
        if (answer == DuplicateAnswer::Cancel) {
            step = RowStep::Cancelled;
            return {};
        }
        if (answer == DuplicateAnswer::No) {
            step = RowStep::Passed;
            return {};
        }
    }
    const FilingRecord values = ValuesOf(row);
    if (DbResult r = filed ? session.overwriteFound(values, plan.columns)
                           : session.add(values, plan.columns);
        !r)
        return r;
    step = RowStep::Written;
    return {};
}

}  // namespace

const QVector<int>& AllDataColumns() {
    return FilingDataColumns();
}

ImportOutcome ImportIntoFilingTable(const QVector<ImportRow>& rows, const ImportPlan& plan,
                                    const ImportHooks& hooks, FilingStore& store) {
    ImportOutcome outcome;
    FilingSession session(store);
    if (DbResult r = session.open(); !r) {
        outcome.error = r;
        return outcome;
    }
    Batch batch(session, &outcome.imported);
    for (const ImportRow& row : rows) {
        if (hooks.beforeRow) hooks.beforeRow();
        DbResult r;
        if (!batch.isOpen()) r = batch.begin();
        RowStep step = RowStep::Passed;
        if (r) r = HandleRow(row, plan, hooks, session, batch, step);
        if (!r) {
            outcome.error = r;
            break;
        }
        if (step == RowStep::Cancelled) {
            outcome.cancelled = true;
            break;
        }
        if (step == RowStep::Written) batch.add();
        if (batch.full()) {
            if (DbResult c = batch.commit(); !c) {
                outcome.error = c;
                break;
            }
        }
        if (hooks.progress) hooks.progress(ImportPercent(row.listRow, plan.listRowCount));
    }
    // After an error too: the rows handled before it in this batch are sound.
    if (DbResult c = batch.commit(); !c && outcome.error.ok()) outcome.error = c;
    session.close();
    return outcome;
}

QString MatchConditionText(MatchKey key, const ImportRow& row) {
    return key == MatchKey::Ip ? QStringLiteral(" IP地址='") + row.ip() + QLatin1Char('\'')
                               : QStringLiteral(" MAC地址='") + row.mac() + QLatin1Char('\'');
}

QString DuplicateQuestionText(const QString& condition) {
    return QStringLiteral("备案表中有此") + condition +
           QStringLiteral(
               " 记录!您确定还要继续导入吗？\r\n"
               "点击“是”将覆盖备案记录,“否”将跳过此记录,“取消”则终止本次操作！");
}

QString ImportSummaryText(int imported) {
    return QStringLiteral("导入完毕!共导入:") + QString::number(imported) +
           QStringLiteral("条记录;");
}

QString ImportSuccessText() {
    return QStringLiteral("数据导入成功!");
}

int ImportPercent(int listRow, int listRowCount) {
    if (listRowCount <= 0) return 100;
    return int(qBound(qint64(0), qint64(listRow) * 100 / listRowCount, qint64(100)));
}

}  // namespace zelvarin

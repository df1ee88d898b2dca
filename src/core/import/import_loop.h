#pragma once

// The loop that files imported rows into the filing table: scan rows (four columns) and
// workbook rows (sixteen columns) go through the same match, duplicate treatment, count,
// cancel and progress.

#include "core/filing/db_result.h"
#include "core/filing/filing_schema.h"
#include "core/filing/filing_store.h"

#include <QString>
#include <QVector>

#include <array>
#include <functional>

namespace zelvarin {

// How a row finds the filed record it may replace: by its IP地址 or by its MAC地址.
enum class MatchKey { Ip, Mac };

// What happens to a row whose match key is filed already.
enum class DuplicateTreatment {
    Ask,        // the ask hook decides, row by row
    Overwrite,  // the first matching record takes the row's values
    Skip,       // the row is passed over
};

// The answer to the duplicate question.
enum class DuplicateAnswer {
    Yes,     // overwrite the first matching record
    No,      // pass over this row
    Cancel,  // stop the import here; rows handled before stay filed
};

// One row to file, its texts by stored column position (FilingColumns(): 1 IP地址,
// 2 MAC地址, ... 16 备注). Position 0, the ID, is never written.
struct ImportRow {
    std::array<QString, kFilingColumnCount> values;
    // 1-based number of the row in the list it was copied from; the progress figure is
    // listRow out of ImportPlan::listRowCount.
    int listRow = 0;

    const QString& ip() const { return values[1]; }
    const QString& mac() const { return values[2]; }
};

// The stored positions a workbook row writes: 1 to 16.
const QVector<int>& AllDataColumns();

struct ImportPlan {
    MatchKey key = MatchKey::Ip;
    DuplicateTreatment onDuplicate = DuplicateTreatment::Ask;
    // Stored positions written into a new or overwritten record; the others keep what the
    // record had (or what the table gives a new one).
    QVector<int> columns;
    // Rows of the source list when the import started.
    int listRowCount = 0;
};

struct ImportHooks {
    // Treatment Ask, a record matches: condition is MatchConditionText of the row. Without
    // this hook the answer is No.
    std::function<DuplicateAnswer(const ImportRow& row, const QString& condition)> ask;
    // Before each row's lookup: lets pending window events run.
    std::function<void()> beforeRow;
    // After each row that was handled (not the one a Cancel stopped at): 0 to 100.
    std::function<void(int percent)> progress;
};

struct ImportOutcome {
    int imported = 0;  // rows added or overwritten, and saved
    bool cancelled = false;
    // A failed database step ends the loop; the rows handled before it stay saved (unless
    // the failure was the commit of their batch).
    DbResult error;
};

// Opens the store's database for writing (creating it when missing), then for each row in order:
// looks the row up by the plan's key, adds, overwrites or passes over it by the plan's treatment.
// Rows are saved in batches (at most 200 rows or 100 ms, and always before the user is
// asked), each batch one transaction; `imported` counts the rows of committed batches only.
// Closes the database before it returns. Values are bound, never spliced into SQL.
ImportOutcome ImportIntoFilingTable(const QVector<ImportRow>& rows, const ImportPlan& plan,
                                    const ImportHooks& hooks = {},
                                    FilingStore& store = ProgramFilingStore());

// The match condition as the user reads it, with its leading blank: " IP地址='192.168.0.23'"
// or " MAC地址='00-0A-E4-20-53-57'". Only shown; the lookup binds the value.
QString MatchConditionText(MatchKey key, const ImportRow& row);
// The Yes / No / Cancel question about a filed duplicate.
QString DuplicateQuestionText(const QString& condition);
// "导入完毕!共导入:N条记录;"
QString ImportSummaryText(int imported);
// "数据导入成功!"
QString ImportSuccessText();
// listRow out of listRowCount as a whole percentage, 0 to 100.
int ImportPercent(int listRow, int listRowCount);

}  // namespace zelvarin

/*
 * Creates the filing-list controller for the main window and ties it into the window's start-up
 * step, its 备案 menu actions and the list's double-click. The controller is parented to the form,
 * so it is deleted with it.
 */
#include "gui/filing/filing_wiring.h"

#include "gui/filing/filing_list.h"
#include "gui/main_window/form1.h"
#include "gui/main_window/image_list.h"

#include <QAction>
#include <QTreeWidget>

namespace zelvarin {

FilingListController* AttachFilingList(Form1& form) {
    auto* c = new FilingListController(form.ListView2, form.labDQJL, ImageList1(kImageFiled), &form,
                                       &form);
    // The step already set is moved into the new one and runs after addLIST; when none was set,
    // only addLIST runs.
    auto filled = std::move(form.onLoadFillFilingList);
    form.onLoadFillFilingList = [c, filled] {
        c->addLIST();
        if (filled) filled();
    };
    QObject::connect(form.BAmenu1, &QAction::triggered, c, &FilingListController::addRecord);
    QObject::connect(form.BAmenu2, &QAction::triggered, c, &FilingListController::editSelected);
    QObject::connect(form.BAmenu3, &QAction::triggered, c, &FilingListController::deleteSelected);
    QObject::connect(form.BAmenu15, &QAction::triggered, c, &FilingListController::checkAll);
    QObject::connect(form.BAmenu16, &QAction::triggered, c, &FilingListController::checkNone);
    QObject::connect(form.BAmenu17, &QAction::triggered, c, &FilingListController::invertChecks);
    QObject::connect(form.BAmenu18, &QAction::triggered, c, &FilingListController::deleteChecked);
    // A double-click on any row edits the selected row, as 修改 does.
    QObject::connect(form.ListView2, &QTreeWidget::itemDoubleClicked, c,
                     &FilingListController::editSelected);
    return c;
}

}  // namespace zelvarin

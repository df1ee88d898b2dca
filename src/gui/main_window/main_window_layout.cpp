// The main window's layout on resizing, and the splitter between the filing list and the
// monitor panel.
#include "gui/main_window/main_window.h"

#include "core/layout/twips.h"
#include "gui/widgets/sentence_check_box.h"
#include "gui/widgets/splitter_strip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

namespace zelvarin {

void MainWindow::layOut() {
    if (isMinimized()) {
        emit minimised();
        return;
    }
    const int w = PixelsToTwips(client_->width());
    const int h = PixelsToTwips(client_->height());
    applyGeometry(ComputeMainWindowLayout(w, h, splitterTop_));
    lastState_ = isMaximized() ? Qt::WindowMaximized : Qt::WindowNoState;
}

void MainWindow::applyGeometry(const MainWindowGeometry& g) {
    geometry_ = g;
    splitterTop_ = g.splitterTop;
    scanListFrame_->setGeometry(ToPixels(g.scanFrame));
    scanPanel_->setGeometry(ToPixels(g.scanPanel));
    scanList_->setGeometry(ToPixels(g.scanList));
    filingListFrame_->setGeometry(ToPixels(g.filingFrame));
    filingList_->setGeometry(ToPixels(g.filingList));
    splitter_->setGeometry(ToPixels(g.splitter));
    findingsFrame_->setGeometry(ToPixels(g.findingsFrame));
    monitorPanel_->setGeometry(ToPixels(g.monitorPanel));
    findingsList_->setGeometry(ToPixels(g.findingsList));
    placeMonitorRow(g);
    const int barHeight = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, client_->height() - barHeight, client_->width(), barHeight);
}

void MainWindow::placeMonitorRow(const MainWindowGeometry& g) {
    const int rowTop = TwipsToPixels(g.checkRowTop);
    for (QWidget* w :
         {static_cast<QWidget*>(autoMonitorCheck_), static_cast<QWidget*>(clearBeforeCompareCheck_),
          static_cast<QWidget*>(autostartCheck_), static_cast<QWidget*>(aboutButton_)})
        w->move(w->x(), rowTop);
    intervalCombo_->move(intervalComboLeft_, TwipsToPixels(g.intervalComboTop));
}

// The interval list covers the run of blanks in the monitor check box's caption, so that
// the line reads as one sentence; the run is drawn as wide as the list box needs.
void MainWindow::fitIntervalIntoMonitorCaption() {
    QStyleOptionComboBox comboOption;
    comboOption.initFrom(intervalCombo_);
    const QFontMetrics fm(intervalCombo_->font());
    const QSize combo = intervalCombo_->style()->sizeFromContents(
        QStyle::CT_ComboBox, &comboOption,
        QSize(fm.horizontalAdvance(QStringLiteral("120")) + 2, fm.height()), intervalCombo_);
    intervalCombo_->resize(combo);

    const QRect run = autoMonitorCheck_->widenBlankRun(combo.width() + 2);
    autoMonitorCheck_->resize(autoMonitorCheck_->sizeHint());
    intervalComboLeft_ = autoMonitorCheck_->x() + run.left() + (run.width() - combo.width()) / 2;

    // The rest of the row follows the sentence, each control at its natural width.
    // Tight: at design the row fills the panel's width.
    int x = autoMonitorCheck_->geometry().right() + 3;
    for (QWidget* w : {static_cast<QWidget*>(clearBeforeCompareCheck_),
                       static_cast<QWidget*>(autostartCheck_)}) {
        w->setGeometry(x, w->y(), w->sizeHint().width(), w->sizeHint().height());
        x = w->geometry().right() + 3;
    }
    aboutButton_->move(x, aboutButton_->y());
}

void MainWindow::onSplitterPressed(Qt::MouseButton button, int) {
    if (button == Qt::LeftButton) splitter_->setDragColour(true);
}

void MainWindow::onSplitterDragged(Qt::MouseButtons buttons, int y) {
    if (!(buttons & Qt::LeftButton) || !splitter_->hasDragColour()) return;
    // The strip alone follows the pointer; the lists wait for the release.
    splitterTop_ += y;
    splitter_->move(splitter_->x(), TwipsToPixels(splitterTop_));
}

void MainWindow::onSplitterReleased(Qt::MouseButton, int) {
    splitterTop_ = SplitterReleaseTop(splitterTop_, outerHeightTwips());
    splitter_->setDragColour(false);
    layOut();
}

int MainWindow::outerHeightTwips() const {
    return PixelsToTwips(frameGeometry().height());
}

}  // namespace zelvarin

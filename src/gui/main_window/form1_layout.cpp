// Form1's layout on resizing, and the splitter between the filing list and the monitor panel.
#include "gui/main_window/form1.h"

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

void Form1::Layout() {
    if (isMinimized()) {
        if (onMinimised) onMinimised();
        return;
    }
    const int w = PixelsToTwips(client_->width());
    const int h = PixelsToTwips(client_->height());
    applyGeometry(ComputeForm1Layout(w, h, splitterTop_));
    LastState = isMaximized() ? Qt::WindowMaximized : Qt::WindowNoState;
}

void Form1::applyGeometry(const Form1Geometry& g) {
    geometry_ = g;
    splitterTop_ = g.splitterTop;
    Shape1->setGeometry(ToPixels(g.Shape1));
    Picture1->setGeometry(ToPixels(g.Picture1));
    ListView1->setGeometry(ToPixels(g.ListView1));
    Shape2->setGeometry(ToPixels(g.Shape2));
    ListView2->setGeometry(ToPixels(g.ListView2));
    PicMove->setGeometry(ToPixels(g.PicMove));
    Shape3->setGeometry(ToPixels(g.Shape3));
    Picture2->setGeometry(ToPixels(g.Picture2));
    ListView3->setGeometry(ToPixels(g.ListView3));
    placeMonitorRow(g);
    const int barHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, client_->height() - barHeight, client_->width(), barHeight);
}

void Form1::placeMonitorRow(const Form1Geometry& g) {
    const int rowTop = TwipsToPixels(g.checkRowTop);
    for (QWidget* w : {static_cast<QWidget*>(Check4), static_cast<QWidget*>(Check5),
                       static_cast<QWidget*>(Check6), static_cast<QWidget*>(Command5)})
        w->move(w->x(), rowTop);
    Combo1->move(combo1Left_, TwipsToPixels(g.combo1Top));
}

// Combo1 covers the run of blanks in Check4's caption, so that the line reads as one
// sentence; the run is drawn as wide as the list box needs.
void Form1::fitCombo1IntoCheck4() {
    QStyleOptionComboBox comboOption;
    comboOption.initFrom(Combo1);
    const QFontMetrics fm(Combo1->font());
    const QSize combo = Combo1->style()->sizeFromContents(
        QStyle::CT_ComboBox, &comboOption,
        QSize(fm.horizontalAdvance(QStringLiteral("120")) + 2, fm.height()), Combo1);
    Combo1->resize(combo);

    auto* sentence = static_cast<SentenceCheckBox*>(Check4);
    const QRect run = sentence->widenBlankRun(combo.width() + 2);
    Check4->resize(Check4->sizeHint());
    combo1Left_ = Check4->x() + run.left() + (run.width() - combo.width()) / 2;

    // The rest of the row follows the sentence, each control at its natural width.
    // Tight: at design the row fills the panel's width.
    int x = Check4->geometry().right() + 3;
    for (QWidget* w : {static_cast<QWidget*>(Check5), static_cast<QWidget*>(Check6)}) {
        w->setGeometry(x, w->y(), w->sizeHint().width(), w->sizeHint().height());
        x = w->geometry().right() + 3;
    }
    Command5->move(x, Command5->y());
}

void Form1::PicMove_MouseDown(Qt::MouseButton button, int) {
    if (button == Qt::LeftButton) PicMove->setDragColour(true);
}

void Form1::PicMove_MouseMove(Qt::MouseButtons buttons, int y) {
    if (!(buttons & Qt::LeftButton) || !PicMove->hasDragColour()) return;
    // The strip alone follows the pointer; the lists wait for the release.
    splitterTop_ += y;
    PicMove->move(PicMove->x(), TwipsToPixels(splitterTop_));
}

void Form1::PicMove_MouseUp(Qt::MouseButton, int) {
    splitterTop_ = SplitterReleaseTop(splitterTop_, outerHeightTwips());
    PicMove->setDragColour(false);
    Layout();
}

int Form1::outerHeightTwips() const {
    return PixelsToTwips(frameGeometry().height());
}

}  // namespace zelvarin

/*
 * Draws a check box whose caption has a widened run of blanks, while text() stays as given.
 * widenBlankRun stores the widened copy in shown_; sizeHint and paintEvent both use it, so size
 * and drawing agree once it is set.
 */
#include "gui/widgets/sentence_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QtMath>

namespace zelvarin {

QRect SentenceCheckBox::widenBlankRun(int width) {
    const QString caption = text();
    const qsizetype start = caption.indexOf(QStringLiteral("  "));
    if (start < 0) return QRect();
    qsizetype end = start;
    while (end < caption.size() && caption.at(end) == u' ') ++end;

    const QFontMetricsF fm(font());
    const qreal blank = fm.horizontalAdvance(u' ');
    // Never narrows the run: a width of 40 with 4-pixel blanks asks for 10 blanks, yet a run of 12
    // stays 12.
    const int blanks = std::max<int>(end - start, qCeil(width / blank));
    shown_ = caption.left(start) + QString(blanks, u' ') + caption.mid(end);
    updateGeometry();
    update();

    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown_;
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // The run begins after the caption's leading text, measured in the same font from the left of
    // the style's contents rectangle.
    const int left = contents.left() + qRound(fm.horizontalAdvance(caption.left(start)));
    return QRect(left, 0, qRound(blanks * blank), height());
}

QSize SentenceCheckBox::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, this);
}

void SentenceCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

}  // namespace zelvarin

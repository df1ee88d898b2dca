/*
 * A single label per status bar that joins the non-empty texts of named parts. of() finds or adds
 * it; setPart updates or appends a part, and refresh rebuilds text, tooltip and visibility from
 * every part.
 */
#include "gui/widgets/status_extras_panel.h"

#include "gui/main_window/control_names.h"

#include <QStatusBar>

#include <algorithm>

namespace zelvarin {

StatusExtrasPanel::StatusExtrasPanel(QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(names::kStatusExtrasPanel));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setContentsMargins(2, 0, 2, 0);
}

StatusExtrasPanel* StatusExtrasPanel::of(QStatusBar* bar) {
    // Searched among direct children only, so each bar has its own panel.
    if (auto* panel = bar->findChild<StatusExtrasPanel*>(QString(), Qt::FindDirectChildrenOnly))
        return panel;
    auto* panel = new StatusExtrasPanel(bar);
    bar->addPermanentWidget(panel);
    panel->hide();
    return panel;
}

void StatusExtrasPanel::setPart(const QString& part, const QString& text, const QString& toolTip) {
    auto it =
        std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == part; });
    // New names go last, so parts keep the order they were first set; a part emptied later keeps
    // its place.
    if (it == parts_.end()) it = parts_.insert(parts_.end(), {part, QString(), QString()});
    it->text = text;
    it->toolTip = toolTip;
    refresh();
}

QString StatusExtrasPanel::partText(const QString& part) const {
    for (const Part& p : parts_)
        if (p.name == part) return p.text;
    return QString();
}

void StatusExtrasPanel::refresh() {
    QStringList texts;
    QStringList tips;
    for (const Part& p : parts_) {
        if (p.text.isEmpty()) continue;
        texts << p.text;
        if (!p.toolTip.isEmpty()) tips << p.toolTip;
    }
    // Two blanks separate the texts; a part without a tooltip adds no tooltip line.
    setText(texts.join(QStringLiteral("  ")));
    setToolTip(tips.join(u'\n'));
    setVisible(!texts.isEmpty());
}

}  // namespace zelvarin

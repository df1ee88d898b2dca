/*
 * Builds the modal about box in code: a painted gradient banner, a title in a CJK face picked from
 * the installed fonts, the version, a description, an engraved rule, a notice and the selectable
 * database path. Every label comes from NamedLabel, so each one is plain text in one stylesheet
 * colour and carries an object name from desktop_names.h. The banner sits flush with the dialog's
 * edges, and the other widgets sit in an inset body below it. The dialog then fixes its size to
 * what that layout asks for. ShowAboutBox runs the box modally and afterwards brings a showing
 * owner window back to the front.
 */
#include "gui/desktop/about_dialog.h"

#include "core/version.h"
#include "gui/desktop/desktop_names.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace zelvarin {

namespace {

// The banner's preferred width. Through the fixed-size layout it is also the width the box starts
// from; longer texts can widen the box.
constexpr int kWidth = 420;

// Plain text, so a database path with markup characters in it shows exactly as typed. The colour
// goes into this label's own stylesheet.
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text, const char* colour) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    return label;
}

// The title's face: 隶书 where it is installed, otherwise the closest CJK face there is.
QString TitleFamily() {
    // The candidates are tried in order of preference, and the first one installed wins.
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"隶书", "LiSu", "STLiti", "AR PL UKai CN", "AR PL UKai TW",
                               "AR PL UMing CN", "Noto Serif CJK SC", "WenQuanYi Micro Hei"}) {
        const QString f = QString::fromUtf8(family);
        if (installed.contains(f)) return f;
    }
    // None of them is installed. The title font then has no family named, and the font system
    // picks one.
    return QString();
}

// PaintBanner's coordinates fit inside this height: the trunk line runs at y 44 and the large icon
// spans y 12 to 52.
constexpr int kBannerHeight = 64;

void PaintBanner(QPainter& p, int width, const QIcon& icon) {
    // Diagonal gradient from dark blue at the top left to a lighter blue at the bottom right,
    // across the widget's current width.
    QLinearGradient sky(0, 0, width, kBannerHeight);
    sky.setColorAt(0, QColor(0x10, 0x3a, 0x78));
    sky.setColorAt(1, QColor(0x3a, 0x8a, 0xd0));
    p.fillRect(QRect(0, 0, width, kBannerHeight), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // A row of hosts joined by one line: the LAN the program watches.
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    // The trunk starts at x 70, just right of the large icon (x 14 to 54), and stops 20 px short
    // of the right edge.
    p.drawLine(70, 44, width - 20, 44);
    // One drop every 56 px from x 100. For a width of 420 the hosts stand at 100, 156, 212, 268,
    // 324 and 380. Each drop rises from the trunk to y 34, and a 20 px icon sits above it at y 14
    // to 34, centred on x.
    for (int x = 100; x < width - 20; x += 56) {
        p.drawLine(x, 44, x, 34);
        p.drawPixmap(x - 10, 14, icon.pixmap(20, 20));
    }
    p.drawPixmap(14, 12, icon.pixmap(40, 40));
}

// The banner across the top of the box, edge to edge however wide the texts make the box.
class Banner : public QWidget {
  public:
    // Fixed height but an expanding width, so the banner spans whatever width the texts give the
    // box.
    Banner(const QIcon& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
        setFixedHeight(kBannerHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {kWidth, kBannerHeight}; }

  protected:
    // Painted at the current width each time, so a wider box gets more hosts on the trunk.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintBanner(p, width(), icon_);
    }

  private:
    QIcon icon_;
};

// A plain frame whose height is exactly `thickness`, because the stylesheet removes its border and
// gives it the background colour.
QFrame* Rule(QWidget* parent, const char* name, const QColor& colour, int thickness) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedHeight(thickness);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour.name()));
    return line;
}

}  // namespace

QString AboutDialog::VersionText() {
    // ZELVARIN_VERSION must be a string literal, since it is joined to the prefix at compile time.
    return QStringLiteral("版本 " ZELVARIN_VERSION);
}

AboutDialog::AboutDialog(const QString& databasePath, QWidget* parent) : QDialog(parent) {
    using namespace names;
    setObjectName(QString::fromLatin1(kAboutBox));
    setWindowTitle(QStringLiteral("关于 Zelvarin"));
    // The banner copies this icon at 348, so the icon has to be set before the banner is made.
    if (parent) setWindowIcon(parent->windowIcon());
    // Only a title and a close button are shown; there are no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // With the white window colour, the gaps between the widgets are filled white instead of the
    // style's window colour.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* banner = new Banner(windowIcon(), this);
    banner->setObjectName(QString::fromLatin1(kAboutBanner));

    QLabel* title = NamedLabel(this, kAboutTitle, QStringLiteral("Zelvarin"), "#ff0000");
    QFont titleFont(TitleFamily());
    titleFont.setPointSize(15);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    QLabel* version = NamedLabel(this, kAboutVersion, VersionText(), "#0000ff");
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QLabel* description = NamedLabel(
        this, kAboutDescription,
        QStringLiteral("快速扫描局域网IP和MAC,登记备案,并与备案表对比,适时发现非法使用IP和MAC的电脑"
                       "上线!"),
        "#0000ff");
    description->setWordWrap(true);

    // Two lines at one height: a grey one with a white one under it, an engraved rule.
    auto* rule = new QWidget(this);
    auto* ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(0, 0, 0, 0);
    ruleLayout->setSpacing(0);
    ruleLayout->addWidget(Rule(rule, kAboutRuleDark, QColor(0x80, 0x80, 0x80), 1));
    ruleLayout->addWidget(Rule(rule, kAboutRuleLight, Qt::white, 2));

    QLabel* disclaimer =
        NamedLabel(this, kAboutDisclaimer,
                   QStringLiteral("本程序只在您管理的网络内使用。扫描与比对的结果仅供参考，"
                                  "请在采取措施前核实。本程序按“现状”提供，不附带任何担保。"),
                   "#0000ff");
    disclaimer->setWordWrap(true);

    QLabel* database =
        NamedLabel(this, kAboutDatabase, QStringLiteral("数据库文件：") + databasePath, "#000000");
    database->setWordWrap(true);
    database->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* layout = new QVBoxLayout(this);
    // No left, top or right margin, so the banner touches the dialog's edges; only the bottom
    // keeps 12 px.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(banner);
    auto* body = new QVBoxLayout;
    // The body alone is inset by 16 px at each side.
    body->setContentsMargins(16, 4, 16, 0);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(version),
                       static_cast<QWidget*>(description), rule, static_cast<QWidget*>(disclaimer),
                       static_cast<QWidget*>(database)})
        body->addWidget(w);
    layout->addLayout(body);
    // The dialog is held at the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(QWidget* window, const QString& databasePath) {
    // The box lives on the stack: exec() blocks until it closes, and the box is destroyed on
    // return.
    AboutDialog box(databasePath, window);
    box.exec();
    // Back to the window, but a window hidden in the notification area stays hidden.
    if (window && window->isVisible() && !window->isMinimized()) {
        window->raise();
        window->activateWindow();
    }
}

}  // namespace zelvarin

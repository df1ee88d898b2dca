// The production prompter: the message box it shows.
#include "gui/widgets/prompter.h"

#include "common/qt_gtest.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace zelvarin {
namespace {

// Texts quote addresses and names from the network and the filing table: markup in them is
// shown as the characters it is, never rendered.
TEST(MessageBoxPrompter, ShowsTheTextAsPlainText) {
    const QString text = QStringLiteral("备案表中已存在[<b>WS01</b><img src=x>]此MAC");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == text) shown = label->text();
        box->accept();
    });
    CurrentPrompter().message(nullptr, text, QStringLiteral("提示"), Prompter::Icon::Information);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

}  // namespace
}  // namespace zelvarin

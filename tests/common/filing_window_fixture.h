#pragma once

#include "common/filing_fixture.h"
#include "common/main_window_ui.h"
#include "gui/main_window/main_window.h"

#include <QTest>

#include <memory>

namespace zelvarin::testing {

// The main window over the test's own filing database, on a host "WS01" at 10.1.2.3,
// shown and with its controls found by name. Tests add their records before openWindow().
class FilingWindowTest : public FilingDbTest {
  protected:
    void openWindow() {
        MainWindowServices services;
        services.localHost = [](bool address) {
            return address ? QStringLiteral("10.1.2.3") : QStringLiteral("WS01");
        };
        form = std::make_unique<MainWindow>(services);
        ui = std::make_unique<MainWindowUi>(*form);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        ui.reset();
        form.reset();
        FilingDbTest::TearDown();
    }

    std::unique_ptr<MainWindow> form;
    std::unique_ptr<MainWindowUi> ui;
};

}  // namespace zelvarin::testing

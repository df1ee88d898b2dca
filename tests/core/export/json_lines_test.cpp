#include "core/export/json_lines.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

// The CLI's JSON lines: a silent row carries the marker in "mac" and answered false.
TEST(JsonLines, ScanRows) {
    const struct {
        const char* what;
        ScanRow row;
        QByteArray json;
    } cases[] = {
        {"answering row",
         {"2", "10.0.0.4", "00-0A-E4-20-53-58", "张三", "工作组"},
         R"({"answered":true,"ip":"10.0.0.4","mac":"00-0A-E4-20-53-58","name":"张三",)"
         R"("number":"2","workgroup":"工作组"})"},
        {"silent row", SilentRow("10.0.0.5"),
         R"({"answered":false,"ip":"10.0.0.5","mac":"IP无响应","name":"","number":"",)"
         R"("workgroup":""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanRowJson(c.row), c.json) << c.what;
}

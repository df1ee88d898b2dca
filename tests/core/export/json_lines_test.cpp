#include "core/export/json_lines.h"

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

// The CLI's JSON lines: a silent row carries the marker in "mac", answered false and no
// maker; an ARP row brings the further MACs that answered for its address.
TEST(JsonLines, ScanRows) {
    const struct {
        const char* what;
        ScanRow row;
        QByteArray json;
    } cases[] = {
        {"answering row",
         {"2", "10.0.0.4", "02-77-00-00-00-04", "张三", "工作组"},
         R"({"answered":true,"ip":"10.0.0.4","mac":"02-77-00-00-00-04","name":"张三",)"
         R"j("number":"2","other_macs":[],"vendor":"本地管理地址(可能为随机MAC)",)j"
         R"("workgroup":"工作组"})"},
        {"answering row with further MACs",
         {"1", "10.0.0.9", "02-77-00-00-00-08", "", "", true, {"02-77-00-00-00-09"}},
         R"({"answered":true,"ip":"10.0.0.9","mac":"02-77-00-00-00-08","name":"",)"
         R"("number":"1","other_macs":["02-77-00-00-00-09"],)"
         R"j("vendor":"本地管理地址(可能为随机MAC)","workgroup":""})j"},
        {"silent row", SilentRow("10.0.0.5"),
         R"({"answered":false,"ip":"10.0.0.5","mac":"IP无响应","name":"","number":"",)"
         R"("other_macs":[],"vendor":"","workgroup":""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanRowJson(c.row), c.json) << c.what;
}

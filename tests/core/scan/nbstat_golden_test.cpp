// The recorded replies of tests/scan/golden through both name rules.
#include "core/scan/nbstat_codec.h"
#include "core/scan/udp137_probe.h"

#include <QFile>

#include <gtest/gtest.h>

#include "common/qt_gtest.h"

using namespace zelvarin;

namespace {

QByteArray Golden(const char* name) {
    QFile f(QStringLiteral(ZELVARIN_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

}  // namespace

TEST(NbstatGolden, EachRecordedReply) {
    struct Case {
        const char* file;
        bool answered;
        const char* mac;
        QString computerName;  // both rules agree on these replies
        QString workgroup;
    };
    const Case cases[] = {
        {"normal_reply.bin", true, "00-0A-E4-20-53-57", "WS01", "WORKGROUP"},
        {"workgroup_first.bin", true, "00-0A-E4-20-53-58", "WS02", "WORKGROUP"},
        {"truncated.bin", false, "", "", ""},
        // 127.0.0.9 has no neighbour entry, so Samba's zero unit id stands.
        {"samba_zero_unit_id.bin", true, "00-00-00-00-00-00", "LABNMBD", ""},
        {"gbk_name.bin", true, "00-0A-E4-20-53-59", QStringLiteral("张三"),
         QStringLiteral("工作组")},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = Golden(c.file);
        ASSERT_FALSE(bytes.isEmpty()) << c.file;
        const ProbeAnswer udp = Udp137Answer(bytes.constData(), bytes.size(), "127.0.0.9");
        EXPECT_EQ(udp.answered, c.answered) << c.file;
        EXPECT_EQ(udp.mac, QString::fromLatin1(c.mac)) << c.file;
        EXPECT_EQ(udp.computerName, c.computerName) << c.file;
        EXPECT_EQ(udp.workgroup, c.workgroup) << c.file;
        const auto reply = DecodeNodeStatus(bytes.constData(), bytes.size());
        ASSERT_EQ(reply.has_value(), c.answered) << c.file;
        if (!reply) continue;
        const NetBiosNames adapter = AdapterStatusNames(ToAdapterStatus(*reply));
        EXPECT_EQ(adapter.computerName, c.computerName) << c.file;
        EXPECT_EQ(adapter.workgroup, c.workgroup) << c.file;
    }
}

TEST(NbstatGolden, EveryCutOfARealReplyStaysInsideIt) {
    // nmbd's reply cut at every length, each in an exactly sized block (sanitizer builds
    // catch a read past it): an answer only once the unit id is complete.
    const QByteArray full = Golden("samba_zero_unit_id.bin");
    const qsizetype complete = 57 + 5 * 18 + 6;
    for (qsizetype n = 0; n <= full.size(); ++n) {
        const std::vector<char> cut(full.begin(), full.begin() + n);
        EXPECT_EQ(DecodeNodeStatus(cut.data(), n).has_value(), n >= complete) << n;
    }
}

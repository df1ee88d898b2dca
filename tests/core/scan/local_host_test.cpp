// The local host's name as the status bar shows it.
#include "core/scan/local_host.h"

#include "common/qt_gtest.h"

#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zelvarin {
namespace {

TEST(HostNameText, TakesTheFirstFiftyBytesUpToAZeroAndTrims) {
    const std::string sixty = std::string(45, 'a') + "bcdefghij" + "klmnop";
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
    } cases[] = {
        {"short", "ws01", "ws01"},
        {"sixty bytes: the first fifty", sixty,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcdef"},
        {"blanks around", "  ws01 ", "ws01"},
        {"stops at the first zero", std::string("ws01\0junk", 9), "ws01"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostNameText(c.bytes.data(), c.bytes.size()), QString::fromUtf8(c.name))
            << c.what;
}

// A name of 50 bytes or more must not come back empty, as a fixed 50-byte buffer for
// gethostname would make it.
TEST(GetMyIp, LongHostNameIsCutToFiftyBytes) {
    if (::unshare(CLONE_NEWUTS) != 0)
        GTEST_SKIP() << "no UTS namespace here: " << std::strerror(errno);
    for (int length : {49, 50, 64}) {
        const std::string name = std::string(std::size_t(length - 1), 'h') + "z";
        ASSERT_EQ(::sethostname(name.data(), name.size()), 0) << std::strerror(errno);
        EXPECT_EQ(GetMyIp(false), QString::fromStdString(name.substr(0, 50))) << length;
    }
}

}  // namespace
}  // namespace zelvarin

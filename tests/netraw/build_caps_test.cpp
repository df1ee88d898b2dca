// After a build by root (scripts/build.sh, or the helper's post-build step) only the helper
// carries a file capability, CAP_NET_RAW, permitted and effective; the two Qt programs carry
// none, so nobody can load code through Qt's plugin variables into a process that may sniff
// or forge frames.
#include <linux/capability.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#if !defined(ZELVARIN_GUI) || !defined(ZELVARIN_CLI) || !defined(ZELVARIN_NETRAW)
#error "ZELVARIN_GUI, ZELVARIN_CLI and ZELVARIN_NETRAW must name the built executables"
#endif

namespace {

struct FileCaps {
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
    bool effective = false;
};

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The file's security.capability attribute (what getcap shows); nullopt when it has none.
std::optional<FileCaps> ReadFileCaps(const char* path, std::string& error) {
    unsigned char raw[64];
    const ssize_t n = ::getxattr(path, "security.capability", raw, sizeof raw);
    if (n < 0) {
        if (errno != ENODATA) error = std::strerror(errno);
        return std::nullopt;
    }
    // struct vfs_cap_data (revision 2) or vfs_ns_cap_data (revision 3, with a root id).
    if (n < ssize_t(XATTR_CAPS_SZ_2)) {
        error = "short attribute";
        return std::nullopt;
    }
    const std::uint32_t magic = Le32(raw);
    FileCaps caps;
    caps.effective = magic & VFS_CAP_FLAGS_EFFECTIVE;
    caps.permitted = Le32(raw + 4) | std::uint64_t(Le32(raw + 12)) << 32;
    caps.inheritable = Le32(raw + 8) | std::uint64_t(Le32(raw + 16)) << 32;
    return caps;
}

// Root of the machine itself (not of a user namespace): whoever built as root had setcap run.
bool RealRoot() {
    std::ifstream f("/proc/self/uid_map");
    std::stringstream s;
    s << f.rdbuf();
    std::istringstream fields(s.str());
    long long inside = -1, outside = -1, count = 0;
    fields >> inside >> outside >> count;
    return ::geteuid() == 0 && inside == 0 && outside == 0 && count == 4294967295LL;
}

}  // namespace

TEST(BuildCapabilities, TheQtProgramsCarryNone) {
    for (const char* program : {ZELVARIN_GUI, ZELVARIN_CLI}) {
        std::string error;
        EXPECT_FALSE(ReadFileCaps(program, error)) << program;
        EXPECT_EQ(error, "") << program;
    }
}

TEST(BuildCapabilities, TheHelperCarriesCapNetRawAlone) {
    std::string error;
    const auto caps = ReadFileCaps(ZELVARIN_NETRAW, error);
    if (!caps && error.empty() && !RealRoot())
        GTEST_SKIP() << "built without root: no capability was handed out";
    ASSERT_TRUE(caps) << ZELVARIN_NETRAW << ": " << error;
    EXPECT_EQ(caps->permitted, std::uint64_t(1) << CAP_NET_RAW);
    EXPECT_EQ(caps->inheritable, 0u);
    EXPECT_TRUE(caps->effective);
}

#include "platform/browser/DownloadNames.h"

#include <gtest/gtest.h>

using telvane::browser::PartialFileTemplate;
using telvane::browser::ProposedFileName;

namespace {

struct Case {
    const char* suggested;
    const char* proposed;
};

class ProposedName : public testing::TestWithParam<Case> {};

TEST_P(ProposedName, IsASafeName) {
    EXPECT_EQ(ProposedFileName(GetParam().suggested), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProposedName,
    testing::Values(Case{"report.xls", "report.xls"},
                    Case{"\u8D28\u68C0\u62A5\u544A.pdf", "\u8D28\u68C0\u62A5\u544A.pdf"},
                    Case{"two words.txt", "two words.txt"},
                    // Never a path: only the last component.
                    Case{"../../.bashrc", "bashrc"}, Case{"/etc/passwd", "passwd"},
                    Case{"C:\\Reports\\May.xls", "May.xls"}, Case{"dir/", "download"},
                    // Not hidden, not a directory link, not empty.
                    Case{".profile", "profile"}, Case{"..", "download"}, Case{".", "download"},
                    Case{"", "download"}, Case{"  . ", "download"},
                    Case{"  padded.txt  ", "padded.txt"},
                    // Control characters would hide in the dialog and in listings.
                    Case{"a\nb\tc\x7F.txt", "abc.txt"}));

TEST(PartialFile, LiesBesideTheChosenFile) {
    EXPECT_EQ(PartialFileTemplate("/home/u/report.xls"), "/home/u/report.xls.XXXXXX.part");
}

} // namespace

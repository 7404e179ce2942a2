// GoogleTest entry point for tests that need a QApplication (widgets, timers,
// an event loop). The platform comes from QT_QPA_PLATFORM, which CTest sets.
//
// CTest runs each test binary as one test and knows only its exit status, so
// a binary whose cases all skipped would count as passed. This main tells it
// otherwise: it lists every skipped case with its reason, one line each under
// a fixed prefix that `make test` collects after CTest has run (see
// tests/skipped-tests), and when no case passed or failed but some skipped, it
// exits with ZELVORA_SKIPPED_EXIT, which CTest reports as a skipped test.
#include <QApplication>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "app/DesktopServices.h"

namespace {

// The message of the first skip recorded in a result, or nothing.
const char* skipMessage(const testing::TestResult& result)
{
    for (int i = 0; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).skipped())
            return result.GetTestPartResult(i).message();
    return nullptr;
}

// Why a case skipped: its own GTEST_SKIP(), else its suite's SetUpTestSuite,
// else a global environment's SetUp.
std::string skipReason(const testing::TestSuite& suite, const testing::TestInfo& test)
{
    const char* why = skipMessage(*test.result());
    if (!why)
        why = skipMessage(suite.ad_hoc_test_result());
    if (!why)
        why = skipMessage(testing::UnitTest::GetInstance()->ad_hoc_test_result());
    std::string reason = why && *why ? why : "no reason given";
    for (char& c : reason)
        if (c == '\n')
            c = ' ';
    reason.erase(reason.find_last_not_of(' ') + 1);
    return reason;
}

void listSkipped()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (test.should_run() && test.result()->Skipped())
                std::cout << "[ SKIP WHY ] " << suite.name() << '.' << test.name() << ": "
                          << skipReason(suite, test) << '\n';
        }
    }
    std::cout.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelvora::InstallDesktopServices();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    listSkipped();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (failed == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0)
        return ZELVORA_SKIPPED_EXIT;
    return failed;
}

// Force-included into every GoogleTest source (see qt_gtest_main in
// tests/CMakeLists.txt), ahead of the file's own includes.
//
// QtTest's checking macros report a failure to QtTest's own log, which a
// GoogleTest binary never prints or counts, and then `return` from the
// function they are in; the QTRY_ waits do the same when their time runs out.
// Inside a GoogleTest body that return is silent: every later check is
// skipped and the test is reported as passed. So a GoogleTest source may not
// use them at all. QtTest's header is included here first, so that its
// include guard keeps a later `#include <QTest>` from defining them again,
// and each is replaced by a compile error that says what to write instead.
// The rest of QtTest (QTest::qWaitFor, mouse and key events) stays usable.
#pragma once

#include <QtTest/qtestcase.h>

#define ZELVORA_REFUSED_WAIT(name)                                                                 \
    static_assert(false, #name " returns quietly from a GoogleTest body when its time runs out, " \
                               "and the test passes: wait with ASSERT_TRUE(QTest::qWaitFor(...))")
#define ZELVORA_REFUSED_CHECK(name)                                                                \
    static_assert(false, #name " returns quietly from a GoogleTest body, and the test passes: "   \
                               "check with GoogleTest's ASSERT_ and EXPECT_ macros, or GTEST_SKIP()")

#undef QTRY_LOOP_IMPL
#undef QTRY_TIMEOUT_DEBUG_IMPL
#undef QTRY_IMPL
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_COMPARE_OP_WITH_TIMEOUT_IMPL
#undef QTRY_COMPARE_EQ_WITH_TIMEOUT
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE_WITH_TIMEOUT
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT_WITH_TIMEOUT
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE_WITH_TIMEOUT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT_WITH_TIMEOUT
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE_WITH_TIMEOUT
#undef QTRY_COMPARE_GE
#define QTRY_LOOP_IMPL(...) ZELVORA_REFUSED_WAIT(QTRY_LOOP_IMPL)
#define QTRY_TIMEOUT_DEBUG_IMPL(...) ZELVORA_REFUSED_WAIT(QTRY_TIMEOUT_DEBUG_IMPL)
#define QTRY_IMPL(...) ZELVORA_REFUSED_WAIT(QTRY_IMPL)
#define QTRY_VERIFY_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_VERIFY_WITH_TIMEOUT)
#define QTRY_VERIFY(...) ZELVORA_REFUSED_WAIT(QTRY_VERIFY)
#define QTRY_VERIFY2_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_VERIFY2_WITH_TIMEOUT)
#define QTRY_VERIFY2(...) ZELVORA_REFUSED_WAIT(QTRY_VERIFY2)
#define QTRY_COMPARE_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_WITH_TIMEOUT)
#define QTRY_COMPARE(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE)
#define QTRY_COMPARE_OP_WITH_TIMEOUT_IMPL(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_OP_WITH_TIMEOUT_IMPL)
#define QTRY_COMPARE_EQ_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_EQ_WITH_TIMEOUT)
#define QTRY_COMPARE_EQ(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_EQ)
#define QTRY_COMPARE_NE_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_NE_WITH_TIMEOUT)
#define QTRY_COMPARE_NE(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_NE)
#define QTRY_COMPARE_LT_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_LT_WITH_TIMEOUT)
#define QTRY_COMPARE_LT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_LT)
#define QTRY_COMPARE_LE_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_LE_WITH_TIMEOUT)
#define QTRY_COMPARE_LE(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_LE)
#define QTRY_COMPARE_GT_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_GT_WITH_TIMEOUT)
#define QTRY_COMPARE_GT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_GT)
#define QTRY_COMPARE_GE_WITH_TIMEOUT(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_GE_WITH_TIMEOUT)
#define QTRY_COMPARE_GE(...) ZELVORA_REFUSED_WAIT(QTRY_COMPARE_GE)

// The plain checks return in the same way when they fail.
#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QCOMPARE_OP_IMPL
#undef QCOMPARE_EQ
#undef QCOMPARE_NE
#undef QCOMPARE_LT
#undef QCOMPARE_LE
#undef QCOMPARE_GT
#undef QCOMPARE_GE
#undef QFAIL
#undef QSKIP_INTERNAL
#undef QSKIP
#undef QEXPECT_FAIL
#undef QTEST
#define QVERIFY(...) ZELVORA_REFUSED_CHECK(QVERIFY)
#define QVERIFY2(...) ZELVORA_REFUSED_CHECK(QVERIFY2)
#define QCOMPARE(...) ZELVORA_REFUSED_CHECK(QCOMPARE)
#define QCOMPARE_OP_IMPL(...) ZELVORA_REFUSED_CHECK(QCOMPARE_OP_IMPL)
#define QCOMPARE_EQ(...) ZELVORA_REFUSED_CHECK(QCOMPARE_EQ)
#define QCOMPARE_NE(...) ZELVORA_REFUSED_CHECK(QCOMPARE_NE)
#define QCOMPARE_LT(...) ZELVORA_REFUSED_CHECK(QCOMPARE_LT)
#define QCOMPARE_LE(...) ZELVORA_REFUSED_CHECK(QCOMPARE_LE)
#define QCOMPARE_GT(...) ZELVORA_REFUSED_CHECK(QCOMPARE_GT)
#define QCOMPARE_GE(...) ZELVORA_REFUSED_CHECK(QCOMPARE_GE)
#define QFAIL(...) ZELVORA_REFUSED_CHECK(QFAIL)
#define QSKIP_INTERNAL(...) ZELVORA_REFUSED_CHECK(QSKIP_INTERNAL)
#define QSKIP(...) ZELVORA_REFUSED_CHECK(QSKIP)
#define QEXPECT_FAIL(...) ZELVORA_REFUSED_CHECK(QEXPECT_FAIL)
#define QTEST(...) ZELVORA_REFUSED_CHECK(QTEST)

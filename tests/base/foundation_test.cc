// Exceptions, logging, the CPU stopwatch, temporary files and source positions.
#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "tests/test_util.h"

// Checks the exact text and small state changes of the basic helpers. Output goes to string
// streams or strings, so that whole texts can be compared. The log level is reached through global
// functions and outlives a test: its case expects level 0 on entry and puts 0 back at the end.
TEST(CExceptionTest, PrintsMessageAndLineEnd)
{
    std::ostringstream a, b;
    a << CException("x");
    EXPECT_EQ(a.str(), "x\n");
    b << CException("");
    EXPECT_EQ(b.str(), "");
    CException copy(CException("m"));
    EXPECT_EQ(copy.getMessage(), "m");
    EXPECT_EQ(copy.getCause(), "");
}

TEST(CExceptionTest, SourceLocationIsRelativeAndWithoutExtension)
{
    EXPECT_EQ(Base::sourceLocation("fsmsadf/base/fsm.cc", 12), "fsmsadf/base/fsm:12: ");
    // The dot in a directory name stays: an extension is cut from the last path component alone.
    EXPECT_EQ(Base::sourceLocation("a.b/c", 3), "a.b/c:3: ");
    CString here = RYVO_SOURCE_LOCATION;
    // 27 is the length of the expected prefix including its colon; the line number after it is
    // left out, so edits above do not break the test.
    EXPECT_EQ(here.substr(0, 27), "tests/base/foundation_test:");
}

TEST(LogTest, PrefixesAndLevels)
{
    std::ostringstream out;
    logMsg("m", 0, out);
    logInfo("i", 0, out);
    logWarning("w", 0, out);
    logError("e", 0, out);
    logError("hidden", 1, out);
    EXPECT_EQ(out.str(), "          m\n[INFO   ] i\n[WARNING] w\n[ERROR] e\n");
    EXPECT_TRUE(checkLogLevel(0));
    EXPECT_FALSE(checkLogLevel(1));
    setLogLevel(2);
    EXPECT_EQ(getLogLevel(), 2);
    EXPECT_TRUE(checkLogLevel(1));
    setLogLevel(0);
}

TEST(CpuTimerTest, PrintsWholeMillisecondsTruncated)
{
    CCpuTimer t;
    t.elapsed = 19999; // just below two milliseconds
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), "1ms");
    // Elapsed time counts 10000 units to the millisecond: 25000000 gives 2500 ms, and 2.5 seconds
    // truncate to 2.
    t.elapsed = 25000000;
    EXPECT_EQ(cpuTimerToString(t), "2500ms");
    EXPECT_EQ(cpuTimerSeconds(t), 2u);
}

TEST(CpuTimerTest, MeasuresProcessTime)
{
    CCpuTimer t;
    startCpuTimer(t);
    volatile double x = 0;
    for (int i = 0; i < 20000000; i++)
        x = x + i * 0.5;
    stopCpuTimer(t);
    EXPECT_EQ(t.elapsed, t.stop - t.start);
    EXPECT_GT(t.stop, 0u);
}

TEST(TempFileTest, CreatesDistinctFilesWithPrefix)
{
    testutil::TempDir dir;
    CString a = tempFileName(dir.path(), "smart");
    CString b = tempFileName(dir.path(), "smart");
    EXPECT_NE(a, b);
    EXPECT_TRUE(testutil::fileExists(a));
    // The 6 covers the slash and the five letters of the prefix.
    EXPECT_EQ(a.substr(0, dir.path().size() + 6), dir.path() + "/smart");
    EXPECT_THROW(tempFileName(dir.path() + "/missing", "smart"), CException);
}

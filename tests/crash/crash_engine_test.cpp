/*
 * Tests the crash engine's reporting of exceptions that were caught, its per-thread throw ledger,
 * and the builder of report text. The fixture installs the engine on a fake environment and gives
 * its reporter a handler that copies each record's type name, message, first frame with a file,
 * and thread id into seen_, then marks the record handled. Handled exceptions are reported only
 * while kReportHandledExceptions is added to the current options. TearDown removes that behaviour
 * before uninstalling, because the options outlive each test.
 */
#include "crash/crash_engine.h"

#include <gtest/gtest.h>

#include "crash/throw_ledger.h"
#include "support/test_env.h"
#include "uiport/exception.h"

namespace inxbld::crash {
namespace {

// Set on the same line as the throw in ThrowHere, so the report's first frame can be compared with
// the real throw line.
int g_throw_line = 0;

// noinline keeps this function in a frame of its own, so the first frame with a file is this throw
// and not the caller's line.
[[gnu::noinline]] void ThrowHere(const std::string& message) {
  g_throw_line = __LINE__; throw uiport::Exception(message, "ETestFailure");
}

// Copies the checked parts of a report record, because the record is only reachable inside the
// handler.
struct Seen {
  std::string type_name, message, first_file;
  int first_line = 0;
  uint32_t thread_id = 0;
};

class CrashEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCrashEngine(env_);
    reporter_.SetOnHandledExceptionNotify([this](const ExceptionReportRecord& r, bool& handled) {
      Seen s;
      s.type_name = r.type_name;
      s.message = r.exception != nullptr ? r.exception->what() : "";
      // The first entry with a unit file name stands for the throw site; frames without a file
      // name are passed over.
      for (const CallStackEntry& e : r.call_stack) {
        if (!e.unit_file_name.empty()) {
          s.first_file = e.unit_file_name;
          s.first_line = e.line;
          break;
        }
      }
      s.thread_id = r.thread_id;
      seen_.push_back(s);
      handled = true;
    });
  }
  void TearDown() override {
    // Undone here so that the next test does not start with handled reporting already switched on.
    CurrentCrashOptions().RemoveBehaviour(kReportHandledExceptions);
    UninstallCrashEngine();
  }

  platform::TestEnv env_;
  CrashReporter reporter_;
  std::vector<Seen> seen_;
};

TEST_F(CrashEngineTest, HandledExceptionsReportedOnceWithTheirThrowSiteWhenAskedFor) {
  try {
    ThrowHere("not reported");
  } catch (const std::exception&) {
  }
  // The engine is installed and the handler is set, but without the behaviour the caught throw
  // produces no report.
  EXPECT_TRUE(seen_.empty());

  CurrentCrashOptions().AddBehaviour(kReportHandledExceptions);
  try {
    try {
      ThrowHere("reported once");
    } catch (...) {
      throw;  // rethrown and caught again: still one report
    }
  } catch (const uiport::Exception&) {
  }
  // Only one report is made, although the exception was caught, rethrown and caught a second time.
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].type_name, "inxbld::uiport::Exception");
  EXPECT_EQ(seen_[0].message, "reported once");
#ifndef _WIN32  // file and line come from the debug information, read on POSIX only
  EXPECT_EQ(seen_[0].first_file, "crash_engine_test.cpp");
  EXPECT_EQ(seen_[0].first_line, g_throw_line);
#endif
  EXPECT_EQ(seen_[0].thread_id, env_.CurrentThreadId());

  // Non-std types are reported too, without an exception object.
  try {
    // An int carries no std::exception object, so the handler records the type name "int" and an
    // empty message.
    throw 42;
  } catch (int) {
  }
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].type_name, "int");
  EXPECT_EQ(seen_[1].message, "");
}

TEST_F(CrashEngineTest, NothingIsReportedWhenUninstalledOrWithoutHandler) {
  CurrentCrashOptions().AddBehaviour(kReportHandledExceptions);
  // The behaviour is switched on but the engine is uninstalled, and that alone keeps the throw
  // from being reported.
  UninstallCrashEngine();
  try {
    ThrowHere("engine off");
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(seen_.empty());

  // A live reporter whose handler was taken away is passed over; the throw reaches its own
  // catch unchanged.
  InstallCrashEngine(env_);
  // A reporter with a null handler stays registered but is skipped, and the exception still
  // reaches its own catch.
  reporter_.SetOnHandledExceptionNotify(nullptr);
  std::string caught;
  try {
    ThrowHere("nobody listens");
  } catch (const std::exception& e) {
    caught = e.what();
  }
  EXPECT_EQ(caught, "nobody listens");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(CrashEngineTest, EveryLiveReporterIsNotifiedAndARaisingHandlerIsIgnored) {
  CurrentCrashOptions().AddBehaviour(kReportHandledExceptions);
  int second_calls = 0;
  {
    // The second reporter lives only inside this block. After it is destroyed, the next throw
    // reaches reporter_ alone: seen_ ends with two records and second_calls with one, even though
    // its handler threw.
    CrashReporter second;
    second.SetOnHandledExceptionNotify([&](const ExceptionReportRecord&, bool&) {
      ++second_calls;
      throw std::runtime_error("handler fails");  // caught by the engine, not reported again
    });
    try {
      ThrowHere("two listeners");
    } catch (const std::exception&) {
    }
  }
  try {
    ThrowHere("second is gone");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(second_calls, 1);
  EXPECT_EQ(seen_.size(), 2u);
}

// Clear empties this thread's ledger. A throw on another thread leaves Last null here, so records
// are kept per thread.
TEST_F(CrashEngineTest, ThrowsAreRecordedPerThread) {
  ThrowLedger::Clear();
  std::thread([] {
    try {
      ThrowHere("other thread");
    } catch (const std::exception&) {
    }
  }).join();
  EXPECT_EQ(ThrowLedger::Last(), nullptr);
  try {
    ThrowHere("this thread");
  } catch (const std::exception& e) {
    // Find looks the record up by the address of the caught object, and as_exception points back
    // at that same object.
    const ThrowRecord* r = ThrowLedger::Find(&e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->as_exception, &e);
    EXPECT_EQ(*r->type, typeid(uiport::Exception));
    EXPECT_GT(r->stack.count, 0u);
  }
}

TEST(ReportTextTest, NamesTheExceptionThreadAndStack) {
  const uiport::Exception e("it broke", "EChildFailure");
  ExceptionReportRecord r;
  r.exception = &e;
  r.thread_id = 9;
  r.os_exception_code = 6;
  r.call_stack = {{"a.cpp", 3, "f()"}, {"", 0, ""}};
  EXPECT_EQ(BuildReportText("Unhandled exception X", r),
            "Unhandled exception X\r\nException: EChildFailure\r\nMessage: it broke\r\n"
            "Signal: 6\r\nThread: 9\r\nCall stack:\r\n  a.cpp:3 f()");
  EXPECT_EQ(TypeName(&typeid(std::runtime_error)), "std::runtime_error");
  // A null type_info gives an empty name instead of failing.
  EXPECT_EQ(TypeName(nullptr), "");
}

}  // namespace
}  // namespace inxbld::crash

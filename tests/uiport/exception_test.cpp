/*
 * Checks the Exception base and DescribeException. It covers the class name each error reports,
 * its message, and which optional extra fields get filled for plain, OLE, database and
 * standard-library errors.
 */
#include "uiport/exception.h"

#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

namespace inxbld::uiport {
namespace {

// A database-layer error as it would describe itself to the log.
class FakeDatabaseError : public Exception {
 public:
  FakeDatabaseError() : Exception("Table in use", "EADSDatabaseError") {}
  // Calls the base first so its fields are kept, then adds the database fields that
  // DescribeException should hand back.
  void DescribeExtra(ExceptionExtra* extra) const override {
    Exception::DescribeExtra(extra);
    DatabaseErrorFields f;
    f.engine_code = 5041;
    f.sql_code = 7;
    f.table_name = "CUSTOMERS";
    f.data_set_name = "AdsQuery1";
    f.data_set_owner_name = "BuildModule";
    extra->database = f;
  }
};

TEST(ExceptionTest, CarriesClassNameAndMessage) {
  Exception plain("boom");
  EXPECT_EQ(plain.ClassName(), "Exception");
  EXPECT_STREQ(plain.what(), "boom");
  Exception unnamed("x", "");
  EXPECT_EQ(unnamed.ClassName(), "Exception");  // a class name is never empty
}

TEST(ExceptionTest, DescribeExceptionFillsTheFamilyFieldsOnly) {
  {
    ExceptionInfo info = DescribeException(Exception("m"));
    EXPECT_EQ(info.class_name, "Exception");
    EXPECT_FALSE(info.extra.ole_error_code.has_value());
    EXPECT_FALSE(info.extra.database.has_value());
  }
  {
    // The OLE code must come back as the same negative int it was given.
    ExceptionInfo info = DescribeException(OleSysError("ole", -2147221005));
    EXPECT_EQ(info.class_name, "EOleSysError");
    ASSERT_TRUE(info.extra.ole_error_code.has_value());
    EXPECT_EQ(*info.extra.ole_error_code, -2147221005);
    EXPECT_FALSE(info.extra.database.has_value());
  }
  {
    const FakeDatabaseError error;
    const std::exception& as_std = error;  // reached through the standard base
    // The error is passed as std::exception, so the database fields can only come from the virtual
    // DescribeExtra.
    ExceptionInfo info = DescribeException(as_std);
    EXPECT_EQ(info.class_name, "EADSDatabaseError");
    EXPECT_EQ(info.message, "Table in use");
    ASSERT_TRUE(info.extra.database.has_value());
    EXPECT_EQ(info.extra.database->engine_code, 5041u);
    EXPECT_EQ(info.extra.database->data_set_owner_name, "BuildModule");
  }
}

TEST(ExceptionTest, StandardExceptionsGetProductClassNames) {
  // Standard exceptions are mapped: bad_alloc becomes EOutOfMemory, and others become Exception
  // with their what() text.
  EXPECT_EQ(DescribeException(std::bad_alloc()).class_name, "EOutOfMemory");
  ExceptionInfo info = DescribeException(std::runtime_error("disk"));
  EXPECT_EQ(info.class_name, "Exception");
  EXPECT_EQ(info.message, "disk");
}

}  // namespace
}  // namespace inxbld::uiport

// The base of every exception the product raises itself. It carries the class name under which
// the activity log reports it ("Exception", "EADSDatabaseError", ...) and its message, and it
// hands the log the extra fields that some exception classes carry, without the log having to
// know those classes (the engine error lives in the database layer, above the log).
//
// Invariants: ClassName() is never empty; what() returns Message().c_str().
// Thread safety: immutable after construction.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace inxbld::uiport {

// Fields of a database engine error, as the log describes them.
struct DatabaseErrorFields {
  uint32_t engine_code = 0;  // the engine's error number (5121 for errors found by the objects)
  uint32_t sql_code = 0;     // the native SQL error number, 0 when none
  std::string table_name;
  std::string column_name;
  std::string data_set_name;        // component name of the failing table or query
  std::string data_set_owner_name;  // component name of that object's owner
  std::string database_name;
  std::string path;
};

// The extra fields of an exception; each part is present only for exceptions of that family
// (or descending from it).
struct ExceptionExtra {
  std::optional<int32_t> ole_error_code;        // system (OLE) errors
  std::optional<DatabaseErrorFields> database;  // database engine errors
};

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, std::string class_name = "Exception");

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  const std::string& ClassName() const { return class_name_; }

  // Extra fields for the log; a derived class fills its own part and calls the base.
  virtual void DescribeExtra(ExceptionExtra* extra) const { (void)extra; }

 private:
  std::string message_;
  std::string class_name_;
};

// A system error with a signed 32-bit error code ("EOleSysError").
class OleSysError : public Exception {
 public:
  OleSysError(std::string message, int32_t error_code,
              std::string class_name = "EOleSysError");
  int32_t ErrorCode() const { return error_code_; }
  void DescribeExtra(ExceptionExtra* extra) const override;

 private:
  int32_t error_code_;
};

// Class name and message of any exception: the product's own, or "Exception"-like names for
// standard ones (std::bad_alloc gives "EOutOfMemory", anything else its what() under
// "Exception"). Extra is cleared, then filled for the product's exceptions.
struct ExceptionInfo {
  std::string class_name;
  std::string message;
  ExceptionExtra extra;
};
ExceptionInfo DescribeException(const std::exception& e);

}  // namespace inxbld::uiport

/*
 * Defines the product's exception base, which carries a message and a non-empty class name, and a
 * system-error subclass that adds an error code. DescribeException flattens any std::exception
 * into class name, message and extra fields for the log.
 */
#include "uiport/exception.h"

#include <new>

namespace inxbld::uiport {

// An empty class name, even when passed explicitly, becomes "Exception".
Exception::Exception(std::string message, std::string class_name)
    : message_(std::move(message)),
      class_name_(class_name.empty() ? std::string("Exception") : std::move(class_name)) {}

OleSysError::OleSysError(std::string message, int32_t error_code, std::string class_name)
    : Exception(std::move(message), std::move(class_name)), error_code_(error_code) {}

// The base runs first, then this class adds its own field, following the chain rule stated for
// DescribeExtra.
void OleSysError::DescribeExtra(ExceptionExtra* extra) const {
  Exception::DescribeExtra(extra);
  extra->ole_error_code = error_code_;
}

ExceptionInfo DescribeException(const std::exception& e) {
  ExceptionInfo info;
  if (const auto* own = dynamic_cast<const Exception*>(&e)) {
    info.class_name = own->ClassName();
    info.message = own->Message();
    own->DescribeExtra(&info.extra);
    return info;
  }
  // Only std::bad_alloc and its subclasses get a name of their own.
  info.class_name = dynamic_cast<const std::bad_alloc*>(&e) ? "EOutOfMemory" : "Exception";
  const char* what = e.what();
  // Guards against a null what(), which becomes an empty message.
  info.message = what != nullptr ? what : "";
  return info;
}

}  // namespace inxbld::uiport

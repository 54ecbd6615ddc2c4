// The connect strings of AdsConnect101 ("Key=Value;Key=Value"), read one way by every module
// that looks at them: the client library (which module serves the connect), the local engine,
// the communication module and the database server.
//
// Rules: parts are separated by ";"; a part without "=" is ignored; keys are compared without
// regard to letter case or surrounding blanks; a value loses its surrounding blanks and one
// pair of enclosing double quotes; a key given twice counts with its last value. Pure and
// thread-safe.
#pragma once

#include <string>

namespace inxbld::dbengine {

// The value of key ("" when absent).
std::string ConnectStringValue(const std::string& connect_string, const std::string& key);

// The server types a connect string asks for: "ServerType", a "|"-joined list of LOCAL and
// REMOTE (other words are ignored); LOCAL when the key is absent.
struct ServerTypes {
  bool local = false;
  bool remote = false;
  std::string text;  // the list as given, upper-cased ("LOCAL" when absent)
};
ServerTypes ConnectServerTypes(const std::string& connect_string);

}  // namespace inxbld::dbengine

// One report to the activity log: an event (a header line, sender and exception lines, the tag
// and the detail) or a single text line.
//
// The record owns its texts; the exception and the sender are only referred to and must outlive
// the call that writes the record. Plain data; no thread-safety of its own.
#pragma once

#include <exception>
#include <string>

#include "platform/env.h"
#include "uiport/object_description.h"

namespace inxbld::log {

struct TDatHERecType {
  platform::DateTime time = 0;  // moment of the event; 0 for untimed text lines
  std::string tag;              // the reporting operation's tag; for a text line, its text
  std::string detail;           // free detail text, CR LF inside allowed; empty for text lines
  const std::exception* exception = nullptr;
  const uiport::Describable* sender = nullptr;
  bool text_line = false;    // one text line, not an event
  bool blank_after = false;  // text line: an empty line after it
  bool with_time = false;    // text line: time text and " - " in front
  bool with_header = false;  // text line: the record header line in front
  bool no_line_end = false;  // text line: written without a line end
};

}  // namespace inxbld::log

// The messages of the server protocol and their encoding. Pure functions over bytes: the
// server's decoder (DecodeRequest) is what the fuzz target drives.
//
// Every engine call is one request and one response. A request payload is
//   u16 operation (api_signatures.h), then one field per parameter, by its kind:
//     kHandle, kU32, kI32   u32                 kU16          u16
//     kText                 u8 present, [bytes] (bytes: u32 length + bytes, no NUL inside)
//     kOptions, kHandleOut, kHandleArrayOut, kTextOut, kBytesOut
//                           u8 present          (the buffer's size is the next parameter)
//     kU16InOut             u8 present, [u16]   kU32InOut     u8 present, [u32]
//     kTextArray            u8 present, [count x (u8 present, [bytes])]
//     kFlagArray            u8 present, [count bytes]
//   where count is the value of the last kU16 parameter before the array.
// A response payload is
//   u32 result, then for every out parameter in order:
//     kHandleOut            u8 present, [u32]   kU16InOut / kU32InOut   u8 present, [u16/u32]
//     kTextOut              u8 sent, [bytes]    (sent only with result 0 or 5005: a cut text)
//     kBytesOut             u8 sent, [bytes]    (sent only with result 0)
//     kHandleArrayOut       u8 sent, [u16 n, n x u32]
//   then, when result is not 0, the error text as bytes.
// A "present" byte is 0 or 1; anything else, a short or over-long payload, or an unknown
// operation makes the message malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbengine/protocol/api_signatures.h"

namespace inxbld::dbengine::remote {

// One parameter's value on the wire. Which members count depends on its kind.
struct Slot {
  bool present = true;               // pointer kinds: the caller's pointer is not NULL
  uint32_t number = 0;               // numbers; in/out numbers (their value in or out)
  std::string bytes;                 // kText; kTextOut/kBytesOut contents out
  bool sent = false;                 // buffers and arrays out: contents travel
  std::vector<std::string> texts;    // kTextArray
  std::vector<uint8_t> text_nulls;   // kTextArray: 1 where the entry is NULL
  std::vector<uint8_t> flags;        // kFlagArray
  std::vector<uint32_t> handles;     // kHandleArrayOut contents out
};

struct Request {
  Op op = Op::kCount;
  std::vector<Slot> slots;  // one per parameter
};

struct Response {
  uint32_t result = 0;
  std::vector<Slot> slots;  // one per parameter (or none: every out absent); outs only
  std::string error_text;
};

// The count that a kTextArray/kFlagArray parameter at index i takes from the slots before it.
uint32_t ArrayCount(const Signature& s, const std::vector<Slot>& slots, size_t i);

// Encodes a request; slots must have one entry per parameter of the operation.
std::string EncodeRequest(const Request& request);
// Decodes a request payload. False (and *why) when the payload is malformed.
bool DecodeRequest(std::string_view payload, Request* out, std::string* why);

std::string EncodeResponse(Op op, const Response& response);
bool DecodeResponse(Op op, std::string_view payload, Response* out, std::string* why);

// The hello: the client sends magic, version and list fingerprint; the server answers with
// magic, version, a result (0 or the engine error that refuses the session) and its text.
std::string EncodeHello();
bool DecodeHello(std::string_view payload, uint16_t* version, uint32_t* fingerprint);
std::string EncodeHelloAnswer(uint32_t result, const std::string& text);
bool DecodeHelloAnswer(std::string_view payload, uint32_t* result, std::string* text);

}  // namespace inxbld::dbengine::remote

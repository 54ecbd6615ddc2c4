/*
 * Turns engine calls into byte payloads and back, with each operation's Signature from kSignatures
 * deciding what each parameter carries. A request is the operation number followed by every
 * parameter by kind: plain numbers as they are, texts and in-out numbers behind a presence byte,
 * output buffers as the presence byte alone. A response is the result code, then only the
 * out-parameters, then the error text when the result is nonzero. Each decoder rejects malformed
 * presence bytes and leftover bytes, and the request decoder also rejects unknown operations,
 * giving the reason in *why. Hello messages carry the magic, protocol version and either the list
 * fingerprint or a result and text.
 */
#include "dbengine/protocol/request_codec.h"

#include <cstring>

#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {
namespace {

// With this result EncodeResponse still sends text and handle-array outputs, but byte buffers only
// travel on 0.
constexpr uint32_t kInsufficientBuffer = 5005;

// The presence byte must be exactly 0 or 1; any other value fails decoding instead of counting as
// present.
bool ReadPresent(ByteReader& r, bool* present) {
  uint8_t b = 0;
  if (!r.U8(&b) || b > 1) return false;
  *present = b == 1;
  return true;
}

// A text holding a NUL byte is refused, so every decoded text has no embedded NUL.
bool ReadText(ByteReader& r, std::string* out) {
  return r.Bytes(out) && out->find('\0') == std::string::npos;
}

// The kinds that come back in a response; EncodeResponse skips all others.
bool IsOut(ParamKind k) {
  switch (k) {
    case ParamKind::kHandleOut:
    case ParamKind::kHandleArrayOut:
    case ParamKind::kU16InOut:
    case ParamKind::kU32InOut:
    case ParamKind::kTextOut:
    case ParamKind::kBytesOut:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The count of an array parameter is the value of the last kU16 before position i, or 0 if there
// is none. Example: kinds (kHandle, kU16 = 3, kU16 = 2, kTextArray) give 2 for the text array.
uint32_t ArrayCount(const Signature& s, const std::vector<Slot>& slots, size_t i) {
  uint32_t count = 0;
  for (size_t j = 0; j < i && j < slots.size(); ++j)
    if (s.kinds[j] == ParamKind::kU16) count = slots[j].number;
  return count;
}

// request.slots must hold at least s.count entries; they are indexed without a check.
std::string EncodeRequest(const Request& request) {
  const Signature& s = kSignatures[size_t(request.op)];
  ByteWriter w;
  w.U16(uint16_t(request.op));
  for (size_t i = 0; i < s.count; ++i) {
    const Slot& slot = request.slots[i];
    switch (s.kinds[i]) {
      case ParamKind::kHandle:
      case ParamKind::kU32:
      case ParamKind::kI32:
        w.U32(slot.number);
        break;
      case ParamKind::kU16:
        w.U16(uint16_t(slot.number));
        break;
      case ParamKind::kText:
        w.U8(slot.present);
        if (slot.present) w.Bytes(slot.bytes);
        break;
      // For these kinds only whether the caller passed a non-NULL pointer travels, not any buffer
      // contents.
      case ParamKind::kOptions:
      case ParamKind::kHandleOut:
      case ParamKind::kHandleArrayOut:
      case ParamKind::kTextOut:
      case ParamKind::kBytesOut:
        w.U8(slot.present);
        break;
      case ParamKind::kU16InOut:
        w.U8(slot.present);
        if (slot.present) w.U16(uint16_t(slot.number));
        break;
      case ParamKind::kU32InOut:
        w.U8(slot.present);
        if (slot.present) w.U32(slot.number);
        break;
      case ParamKind::kTextArray: {
        w.U8(slot.present);
        if (!slot.present) break;
        const uint32_t count = ArrayCount(s, request.slots, i);
        for (uint32_t e = 0; e < count; ++e) {
          // An entry past the end of texts, or flagged in text_nulls, goes as null. Example: count
          // 3 with two texts sends the third as null.
          const bool is_null = e >= slot.texts.size() || (e < slot.text_nulls.size() && slot.text_nulls[e]);
          w.U8(!is_null);
          if (!is_null) w.Bytes(slot.texts[e]);
        }
        break;
      }
      case ParamKind::kFlagArray: {
        w.U8(slot.present);
        if (!slot.present) break;
        const uint32_t count = ArrayCount(s, request.slots, i);
        // Flags missing from the vector are sent as 0, so exactly count bytes always go out.
        for (uint32_t e = 0; e < count; ++e) w.U8(e < slot.flags.size() ? slot.flags[e] : 0);
        break;
      }
      case ParamKind::kInvalid:
        break;
    }
  }
  return w.Take();
}

bool DecodeRequest(std::string_view payload, Request* out, std::string* why) {
  ByteReader r(payload);
  uint16_t op = 0;
  if (!r.U16(&op)) {
    *why = "request shorter than its operation number";
    return false;
  }
  // The number is checked before it indexes kSignatures.
  if (op >= kOpCount) {
    *why = "unknown operation " + std::to_string(op);
    return false;
  }
  const Signature& s = kSignatures[op];
  Request req;
  req.op = Op(op);
  // Slots are sized up front so ArrayCount can read kU16 values already decoded earlier in this
  // loop.
  req.slots.resize(s.count);
  for (size_t i = 0; i < s.count; ++i) {
    Slot& slot = req.slots[i];
    bool ok = true;
    switch (s.kinds[i]) {
      case ParamKind::kHandle:
      case ParamKind::kU32:
      case ParamKind::kI32:
        ok = r.U32(&slot.number);
        break;
      case ParamKind::kU16: {
        uint16_t v = 0;
        ok = r.U16(&v);
        slot.number = v;
        break;
      }
      case ParamKind::kText:
        ok = ReadPresent(r, &slot.present) && (!slot.present || ReadText(r, &slot.bytes));
        break;
      case ParamKind::kOptions:
      case ParamKind::kHandleOut:
      case ParamKind::kHandleArrayOut:
      case ParamKind::kTextOut:
      case ParamKind::kBytesOut:
        ok = ReadPresent(r, &slot.present);
        break;
      case ParamKind::kU16InOut: {
        uint16_t v = 0;
        ok = ReadPresent(r, &slot.present) && (!slot.present || r.U16(&v));
        // An absent number stays 0.
        slot.number = v;
        break;
      }
      case ParamKind::kU32InOut:
        ok = ReadPresent(r, &slot.present) && (!slot.present || r.U32(&slot.number));
        break;
      case ParamKind::kTextArray: {
        ok = ReadPresent(r, &slot.present);
        if (!ok || !slot.present) break;
        // An absent count parameter cannot occur here since kU16 is always decoded, but a count of
        // 0 reads no entries.
        const uint32_t count = ArrayCount(s, req.slots, i);
        // Every entry takes at least one byte: a count beyond the payload fails before any
        // allocation grows past it.
        if (count > r.remaining()) {
          ok = false;
          break;
        }
        slot.texts.resize(count);
        slot.text_nulls.resize(count);
        for (uint32_t e = 0; ok && e < count; ++e) {
          bool present = false;
          ok = ReadPresent(r, &present) && (!present || ReadText(r, &slot.texts[e]));
          slot.text_nulls[e] = !present;
        }
        break;
      }
      case ParamKind::kFlagArray: {
        ok = ReadPresent(r, &slot.present);
        if (!ok || !slot.present) break;
        std::string_view bytes;
        // Raw fails when fewer than count bytes remain, so a large count cannot over-read.
        ok = r.Raw(ArrayCount(s, req.slots, i), &bytes);
        if (ok) slot.flags.assign(bytes.begin(), bytes.end());
        break;
      }
      case ParamKind::kInvalid:
        ok = false;
        break;
    }
    // The reason names the parameter 1-based.
    if (!ok) {
      *why = "parameter " + std::to_string(i + 1) + " of " + std::string(s.name) +
             " is malformed";
      return false;
    }
  }
  // Leftover bytes mean the peer's list differs, so the request is refused.
  if (!r.AtEnd()) {
    *why = std::to_string(r.remaining()) + " bytes left over after " + std::string(s.name);
    return false;
  }
  *out = std::move(req);
  return true;
}

std::string EncodeResponse(Op op, const Response& response) {
  const Signature& s = kSignatures[size_t(op)];
  ByteWriter w;
  w.U32(response.result);
  // Only a success or a too-small buffer carries output contents; other failures send them as
  // absent.
  const bool contents = response.result == 0 || response.result == kInsufficientBuffer;
  for (size_t i = 0; i < s.count; ++i) {
    if (!IsOut(s.kinds[i])) continue;
    // A refusal before the call carries no out-parameters: they travel as absent.
    static const Slot kAbsent = [] {
      Slot a;
      a.present = false;
      return a;
    }();
    // A response with fewer slots than parameters sends the missing ones as absent.
    const Slot& slot = i < response.slots.size() ? response.slots[i] : kAbsent;
    switch (s.kinds[i]) {
      case ParamKind::kHandleOut:
      case ParamKind::kU32InOut:
        w.U8(slot.present);
        if (slot.present) w.U32(slot.number);
        break;
      case ParamKind::kU16InOut:
        w.U8(slot.present);
        if (slot.present) w.U16(uint16_t(slot.number));
        break;
      case ParamKind::kTextOut:
        w.U8(contents && slot.sent);
        if (contents && slot.sent) w.Bytes(slot.bytes);
        break;
      case ParamKind::kBytesOut:  // the engine fills a byte buffer only when all of it fits
        w.U8(response.result == 0 && slot.sent);
        if (response.result == 0 && slot.sent) w.Bytes(slot.bytes);
        break;
      case ParamKind::kHandleArrayOut:
        w.U8(contents && slot.sent);
        if (contents && slot.sent) {
          // The handle count travels as 16 bits, ahead of the handles.
          w.U16(uint16_t(slot.handles.size()));
          for (uint32_t h : slot.handles) w.U32(h);
        }
        break;
      default:
        break;
    }
  }
  // The error text follows the out-parameters only on failure, and DecodeResponse reads it in that
  // order.
  if (response.result != 0) w.Bytes(response.error_text);
  return w.Take();
}

bool DecodeResponse(Op op, std::string_view payload, Response* out, std::string* why) {
  const Signature& s = kSignatures[size_t(op)];
  ByteReader r(payload);
  Response res;
  res.slots.resize(s.count);
  // Non-output kinds fall to default and read nothing, matching EncodeResponse.
  bool ok = r.U32(&res.result);
  for (size_t i = 0; ok && i < s.count; ++i) {
    Slot& slot = res.slots[i];
    switch (s.kinds[i]) {
      case ParamKind::kHandleOut:
      case ParamKind::kU32InOut:
        ok = ReadPresent(r, &slot.present) && (!slot.present || r.U32(&slot.number));
        break;
      case ParamKind::kU16InOut: {
        uint16_t v = 0;
        ok = ReadPresent(r, &slot.present) && (!slot.present || r.U16(&v));
        slot.number = v;
        break;
      }
      case ParamKind::kTextOut:
      case ParamKind::kBytesOut:
        ok = ReadPresent(r, &slot.sent) && (!slot.sent || r.Bytes(&slot.bytes));
        break;
      case ParamKind::kHandleArrayOut: {
        ok = ReadPresent(r, &slot.sent);
        uint16_t n = 0;
        // n handles need 4n bytes; checking before the loop refuses a count the payload cannot
        // hold.
        if (ok && slot.sent) ok = r.U16(&n) && size_t(n) * 4 <= r.remaining();
        for (uint16_t e = 0; ok && slot.sent && e < n; ++e) {
          uint32_t h = 0;
          ok = r.U32(&h);
          slot.handles.push_back(h);
        }
        break;
      }
      default:
        break;
    }
  }
  if (ok && res.result != 0) ok = r.Bytes(&res.error_text);
  if (!ok || !r.AtEnd()) {
    *why = "the server's answer to " + std::string(s.name) + " is malformed";
    return false;
  }
  *out = std::move(res);
  return true;
}

// Magic, protocol version and the list fingerprint, so the server can refuse a client built from
// another list.
std::string EncodeHello() {
  ByteWriter w;
  w.Raw(std::string_view(kHelloMagic, 4));
  w.U16(kProtocolVersion);
  w.U32(ListFingerprint());
  return w.Take();
}

// Only the magic and the layout are checked here; comparing version and fingerprint is left to the
// caller.
bool DecodeHello(std::string_view payload, uint16_t* version, uint32_t* fingerprint) {
  ByteReader r(payload);
  std::string_view magic;
  return r.Raw(4, &magic) && magic == std::string_view(kHelloMagic, 4) && r.U16(version) &&
         r.U32(fingerprint) && r.AtEnd();
}

std::string EncodeHelloAnswer(uint32_t result, const std::string& text) {
  ByteWriter w;
  w.Raw(std::string_view(kHelloMagic, 4));
  w.U16(kProtocolVersion);
  w.U32(result);
  w.Bytes(text);
  return w.Take();
}

// The answer's version is read to keep the layout but is not returned.
bool DecodeHelloAnswer(std::string_view payload, uint32_t* result, std::string* text) {
  ByteReader r(payload);
  std::string_view magic;
  uint16_t version = 0;
  return r.Raw(4, &magic) && magic == std::string_view(kHelloMagic, 4) && r.U16(&version) &&
         r.U32(result) && r.Bytes(text) && r.AtEnd();
}

}  // namespace inxbld::dbengine::remote

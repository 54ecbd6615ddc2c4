// libFuzzer target for the database server's message decoder: any byte string is either a
// request the decoder accepts, which must then encode back to exactly the same bytes and
// decode again to the same call, or it is refused with a reason. The same bytes are also fed
// to the client's response decoder for every operation and to the hello decoders, which must
// refuse or accept without reading past the input. Crashes, leaks and undefined behaviour are
// found by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dbengine/protocol/request_codec.h"
#include "dbengine/protocol/wire_format.h"

using namespace inxbld::dbengine::remote;

namespace {

bool SameSlots(const Request& a, const Request& b) {
  if (a.op != b.op || a.slots.size() != b.slots.size()) return false;
  for (size_t i = 0; i < a.slots.size(); ++i) {
    const Slot& x = a.slots[i];
    const Slot& y = b.slots[i];
    if (x.present != y.present || x.number != y.number || x.bytes != y.bytes ||
        x.texts != y.texts || x.text_nulls != y.text_nulls || x.flags != y.flags)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Request request;
  std::string why;
  if (DecodeRequest(bytes, &request, &why)) {
    const std::string again = EncodeRequest(request);
    if (again != bytes) std::abort();  // the layout is canonical: one encoding per call
    Request second;
    if (!DecodeRequest(again, &second, &why) || !SameSlots(request, second)) std::abort();
  } else if (why.empty()) {
    std::abort();  // a refusal always says why (the server logs it)
  }

  // The client's side: a server's answer to any operation.
  if (size >= 2) {
    const uint16_t op = uint16_t(data[0] | data[1] << 8) % kOpCount;
    Response response;
    if (DecodeResponse(Op(op), bytes.substr(2), &response, &why)) {
      const std::string encoded = EncodeResponse(Op(op), response);
      Response back;
      if (!DecodeResponse(Op(op), encoded, &back, &why) || back.result != response.result ||
          back.error_text != response.error_text)
        std::abort();
    }
  }
  uint16_t version = 0;
  uint32_t fingerprint = 0, result = 0;
  std::string text;
  DecodeHello(bytes, &version, &fingerprint);
  DecodeHelloAnswer(bytes, &result, &text);
  if (size >= kFrameHeaderBytes) {
    uint32_t n = 0;
    if (ParseFrameHeader(reinterpret_cast<const char*>(data), &n) && n > kMaxFrameBytes)
      std::abort();
  }
  return 0;
}

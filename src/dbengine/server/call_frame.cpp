/*
 * Turns one decoded request into engine arguments and back. The constructor sizes storage for each
 * out-parameter from the operation's signature and caps the size slot that follows it. Invoke then
 * passes each parameter its storage through the Arg overloads, and Outs copies what the engine
 * wrote into response slots. The frame edits the request's slots in place through a reference, so
 * the request must outlive the frame, and Outs must come after Invoke.
 */
#include "dbengine/server/call_frame.h"

#include <algorithm>

namespace inxbld::dbengine::server {

using remote::ParamKind;

CallFrame::CallFrame(remote::Request& request)
    : sig_(remote::kSignatures[size_t(request.op)]), slots_(request.slots) {
  const size_t n = sig_.count;
  numbers16_.assign(n, 0);
  buffers_.resize(n);
  arrays_.resize(n);
  text_pointers_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    remote::Slot& slot = slots_[i];
    // A buffer's size comes from the next slot when that slot is present; otherwise the buffer
    // gets size 0.
    const bool sized = i + 1 < n && slots_[i + 1].present;
    switch (sig_.kinds[i]) {
      case ParamKind::kTextOut:
      case ParamKind::kBytesOut:
        if (slot.present) {
          // Asking for 20 MiB gives 8 MiB (kMaxOutBytes), and that capped value is written back so
          // the engine sees the allocated size.
          const uint32_t size = sized ? std::min(slots_[i + 1].number, kMaxOutBytes) : 0;
          if (sized) slots_[i + 1].number = size;
          // Never empty, so that data() is a real buffer even for a size of 0.
          buffers_[i].assign(size_t(size) + 1, '\0');
        }
        break;
      case ParamKind::kHandleArrayOut:
        // Handle arrays are not capped here; the one extra element keeps data() non-null for a
        // count of 0.
        if (slot.present) arrays_[i].assign(size_t(sized ? slots_[i + 1].number : 0) + 1, 0);
        break;
      case ParamKind::kTextArray:
        for (size_t e = 0; e < slot.texts.size(); ++e)
          text_pointers_[i].push_back(slot.text_nulls[e] ? nullptr : slot.texts[e].c_str());
        // The pointer list ends with a null entry after the texts.
        text_pointers_[i].push_back(nullptr);
        break;
      case ParamKind::kFlagArray:
        if (slot.present) slot.flags.push_back(0);  // data() never null
        break;
      default:
        break;
    }
  }
  // Sizes are final only now (a buffer caps the size parameter after it).
  for (size_t i = 0; i < n; ++i)
    if (sig_.kinds[i] == ParamKind::kU16InOut) numbers16_[i] = uint16_t(slots_[i].number);
}

uint32_t CallFrame::SizeAfter(size_t i) const {
  if (i + 1 >= slots_.size() || !slots_[i + 1].present) return 0;
  return sig_.kinds[i + 1] == ParamKind::kU16InOut ? numbers16_[i + 1] : slots_[i + 1].number;
}

std::vector<remote::Slot> CallFrame::Outs() const {
  std::vector<remote::Slot> out(sig_.count);
  for (size_t i = 0; i < sig_.count; ++i) {
    const remote::Slot& in = slots_[i];
    remote::Slot& o = out[i];
    o.present = in.present;
    switch (sig_.kinds[i]) {
      case ParamKind::kHandleOut:
      case ParamKind::kU32InOut:
        o.number = in.number;
        break;
      case ParamKind::kU16InOut:
        o.number = numbers16_[i];
        break;
      case ParamKind::kTextOut:
        if (in.present) {
          const std::vector<char>& b = buffers_[i];
          o.sent = true;
          // The text ends at the first NUL and never runs into the extra byte past the allocated
          // size.
          o.bytes.assign(b.data(), strnlen(b.data(), b.size() - 1));
        }
        break;
      case ParamKind::kBytesOut:
        if (in.present) {
          const std::vector<char>& b = buffers_[i];
          o.sent = true;
          // With size 100 (101 bytes allocated), an engine that reports 40 sends 40 bytes, and one
          // that reports 200 sends 100.
          o.bytes.assign(b.data(), std::min<size_t>(SizeAfter(i), b.size() - 1));
        }
        break;
      case ParamKind::kHandleArrayOut:
        if (in.present) {
          const std::vector<uint32_t>& a = arrays_[i];
          o.sent = true;
          const size_t n = std::min<size_t>(SizeAfter(i), a.size() - 1);
          o.handles.assign(a.begin(), a.begin() + n);
        }
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace inxbld::dbengine::server

/*
 * Every change to the position or the maximum ends in Clamp, which pins the position into [0,
 * max], with 0 as the upper bound when the maximum is negative.
 */
#include "uiport/progress_bar.h"

#include <algorithm>
#include <climits>

namespace inxbld::uiport {

void ProgressBarModel::Clamp() { position_ = std::clamp(position_, 0, std::max(max_, 0)); }

void ProgressBarModel::Step() {
  if (position_ < max_) ++position_;
  Clamp();
}

void ProgressBarModel::SetMax(int max) {
  max_ = max;
  Clamp();
}

void ProgressBarModel::AddMax(int n) {
  // Summing in long long and then clamping saturates, so INT_MAX + 1 stays INT_MAX.
  long long sum = static_cast<long long>(max_) + n;
  max_ = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  Clamp();
}

void ProgressBarModel::SetPosition(int position) {
  position_ = position;
  Clamp();
}

}  // namespace inxbld::uiport

// The state of a progress bar: a position between a minimum of 0 and a maximum, advanced one
// step at a time. Every progress window (windowed, terminal or recording) keeps one, so the
// counting rules are the same everywhere.
//
// Invariants: 0 <= Position() <= Max() whenever Max() >= 0; a negative maximum is treated as 0
// for the position. Stepping past the maximum leaves the bar full.
//
// Thread safety: none; owned by one progress window.
#pragma once

namespace inxbld::uiport {

class ProgressBarModel {
 public:
  static constexpr int kInitialMax = 100;

  int Position() const { return position_; }
  int Max() const { return max_; }

  // Advances by one step, stopping at the maximum.
  void Step();
  // Sets the maximum; the position is clamped into the new range.
  void SetMax(int max);
  // Adds n (possibly negative) to the maximum, saturating instead of overflowing.
  void AddMax(int n);
  // Sets the position, clamped into [0, max].
  void SetPosition(int position);
  // True when the position has reached the maximum.
  bool Full() const { return position_ >= max_; }

 private:
  void Clamp();
  int position_ = 0;
  int max_ = kInitialMax;
};

}  // namespace inxbld::uiport

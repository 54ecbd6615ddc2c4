/*
 * Each UserInterface call becomes one UiEvent appended through Record, which then calls on_event.
 * CreateProgressWindow shares one RecordedProgress between the recorder's list and a
 * RecordingProgressWindow. The window updates that state, reports each call to the same recorder,
 * and marks the state freed when it is destroyed.
 */
#include "uiport/recording_user_interface.h"

#include <algorithm>

namespace inxbld::uiport {

// A progress window that updates its RecordedProgress and reports each call to its recorder.
class RecordingProgressWindow : public ProgressWindow {
 public:
  RecordingProgressWindow(RecordingUserInterface& owner, std::shared_ptr<RecordedProgress> state)
      : owner_(owner), state_(std::move(state)) {}
  // The state is marked freed before the event is recorded, so an on_event handler already sees
  // freed set.
  ~RecordingProgressWindow() override {
    state_->freed = true;
    owner_.Record({UiEvent::Kind::kProgressFreed, "", "", 0});
  }

  void ShowProgress(const std::string& table_name, const std::string& index_name) override {
    // Two empty names mean the opening show, which sets shown without stepping. Any other call
    // steps the bar, so position 3 of 100 becomes 4, and the event carries that new position.
    if (table_name.empty() && index_name.empty()) {
      state_->shown = true;
    } else {
      state_->bar.Step();
    }
    // The labels are replaced in both cases, so empty names clear the design captions.
    state_->table_label = table_name;
    state_->index_label = index_name;
    owner_.Record({UiEvent::Kind::kProgressShow, table_name, index_name, state_->bar.Position()});
  }
  void SetProgressMax(int n) override {
    state_->bar.SetMax(n);
    owner_.Record({UiEvent::Kind::kProgressSetMax, "", "", n});
  }
  void AddProgressMax(int n) override {
    state_->bar.AddMax(n);
    // The event carries n as passed, which is the increment and not the new maximum.
    owner_.Record({UiEvent::Kind::kProgressAddMax, "", "", n});
  }
  void SetProgressPosition(int n) override {
    state_->bar.SetPosition(n);
    owner_.Record({UiEvent::Kind::kProgressSetPosition, "", "", n});
  }

 private:
  RecordingUserInterface& owner_;
  std::shared_ptr<RecordedProgress> state_;
};

void RecordingUserInterface::Record(UiEvent event) {
  events_.push_back(std::move(event));
  // The handler runs after the push, so it sees its event as the last entry of Events().
  if (on_event) on_event(events_.back());
}

void RecordingUserInterface::ShowErrorMessage(const std::string& text) {
  Record({UiEvent::Kind::kErrorMessage, text, "", 0});
}
void RecordingUserInterface::ShowCaptionedErrorMessage(const std::string& caption,
                                                       const std::string& text) {
  // The message goes in text and the caption in text2, so Texts(kCaptionedErrorMessage) lists the
  // messages.
  Record({UiEvent::Kind::kCaptionedErrorMessage, text, caption, 0});
}
void RecordingUserInterface::ShowPlainMessage(const std::string& text) {
  Record({UiEvent::Kind::kPlainMessage, text, "", 0});
}
void RecordingUserInterface::ShowInformationMessage(const std::string& text) {
  Record({UiEvent::Kind::kInformationMessage, text, "", 0});
}
void RecordingUserInterface::ShowAppMessage(const std::string& text) {
  Record({UiEvent::Kind::kAppMessage, text, "", 0});
}
void RecordingUserInterface::ShowRemoteSessionNotice() {
  Record({UiEvent::Kind::kRemoteSessionNotice, "", "", 0});
}

std::unique_ptr<ProgressWindow> RecordingUserInterface::CreateProgressWindow() {
  auto state = std::make_shared<RecordedProgress>();
  // The recorder keeps a reference too, so the state stays readable after the window is freed.
  progress_.push_back(state);
  Record({UiEvent::Kind::kProgressCreated, "", "", 0});
  return std::make_unique<RecordingProgressWindow>(*this, std::move(state));
}

void RecordingUserInterface::SetBusyCursor(bool busy) {
  busy_ = busy;
  // busy_ is updated before Record, so an on_event handler reads the new Busy().
  Record({busy ? UiEvent::Kind::kBusyCursor : UiEvent::Kind::kDefaultCursor, "", "", 0});
}

std::vector<std::string> RecordingUserInterface::Texts(UiEvent::Kind kind) const {
  std::vector<std::string> texts;
  for (const UiEvent& e : events_) {
    if (e.kind == kind) texts.push_back(e.text);
  }
  return texts;
}

size_t RecordingUserInterface::Count(UiEvent::Kind kind) const {
  return static_cast<size_t>(std::count_if(events_.begin(), events_.end(),
                                           [kind](const UiEvent& e) { return e.kind == kind; }));
}

void RecordingUserInterface::Clear() {
  events_.clear();
  // Clearing drops only the recorder's references; live windows keep their state and go on
  // recording.
  progress_.clear();
  busy_ = false;
}

}  // namespace inxbld::uiport

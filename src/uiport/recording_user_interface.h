// A UserInterface that shows nothing and records every call in order, for tests of the engine,
// the database layer and the log. Its progress windows keep a real ProgressBarModel and their
// label texts, readable after the window has been freed.
//
// Thread safety: none (the interface it stands for is single-threaded).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uiport/progress_bar.h"
#include "uiport/user_interface.h"

namespace inxbld::uiport {

struct UiEvent {
  enum class Kind {
    kErrorMessage,
    kCaptionedErrorMessage,  // text: the message, text2: the caption
    kPlainMessage,
    kInformationMessage,
    kAppMessage,
    kRemoteSessionNotice,
    kProgressCreated,
    kProgressShow,         // text: table name, text2: index name
    kProgressSetMax,       // number: n
    kProgressAddMax,       // number: n
    kProgressSetPosition,  // number: n
    kProgressFreed,
    kBusyCursor,
    kDefaultCursor,
  };
  Kind kind;
  std::string text;
  std::string text2;
  int number = 0;
};

// What a recorded progress window shows; outlives the window.
struct RecordedProgress {
  bool shown = false;
  bool freed = false;
  ProgressBarModel bar;
  std::string table_label = "TableNameLbl";  // design captions until the first update
  std::string index_label = "Indexnamelbl";
};

class RecordingUserInterface : public UserInterface {
 public:
  void ShowErrorMessage(const std::string& text) override;
  void ShowCaptionedErrorMessage(const std::string& caption, const std::string& text) override;
  void ShowPlainMessage(const std::string& text) override;
  void ShowInformationMessage(const std::string& text) override;
  void ShowAppMessage(const std::string& text) override;
  void ShowRemoteSessionNotice() override;
  std::unique_ptr<ProgressWindow> CreateProgressWindow() override;
  void SetBusyCursor(bool busy) override;

  const std::vector<UiEvent>& Events() const { return events_; }
  // Texts of the recorded events of one kind, in order.
  std::vector<std::string> Texts(UiEvent::Kind kind) const;
  size_t Count(UiEvent::Kind kind) const;
  bool Busy() const { return busy_; }
  // Progress windows created so far, oldest first.
  const std::vector<std::shared_ptr<RecordedProgress>>& ProgressWindows() const {
    return progress_;
  }
  void Clear();

  // Called after each event is recorded, for tests that act while a dialog is "open".
  std::function<void(const UiEvent&)> on_event;

 private:
  friend class RecordingProgressWindow;
  void Record(UiEvent event);

  std::vector<UiEvent> events_;
  std::vector<std::shared_ptr<RecordedProgress>> progress_;
  bool busy_ = false;
};

}  // namespace inxbld::uiport

/*
 * Checks the remote-session notice form: its fixed design, which texts it shows for each language
 * code, that every label fits inside the window, and how the link and buttons behave while it runs
 * modally. The language code lives in process-wide text resources, so tests change it through
 * Replace and TearDown puts it back.
 */
#include "ui/remote_session_notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/modal_helper.h"
#include "uiport/text_resources.h"

namespace inxbld::ui {
namespace {

class RemoteSessionNoticeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Restores LNGHEB after every test, because the whole process shares the resources and tests
    // here change them.
    uiport::TextResources::Process().Replace(uiport::text_id::kLanguageCode, "LNGHEB");
  }
  uiport::FormRegistry registry_;
  std::vector<std::string> opened_;
  // Records each URL instead of opening it, so tests can check what the link asked for.
  UrlOpener opener_ = [this](const std::string& url) { opened_.push_back(url); };
};

TEST_F(RemoteSessionNoticeTest, MatchesItsDesign) {
  TFrmVurUzuDisplayAdsMsg notice(opener_, registry_);
  EXPECT_EQ(notice.windowTitle(), "Message");
  EXPECT_EQ(notice.size(), QSize(350, 145));
  EXPECT_FALSE(notice.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(notice.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(notice.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(notice.Label2()->pos(), QPoint(16, 13));
  EXPECT_EQ(notice.LblMsg()->pos(), QPoint(16, 30));
  EXPECT_EQ(notice.Label3()->pos(), QPoint(200, 48));
  EXPECT_EQ(notice.Label4()->pos(), QPoint(16, 54));
  EXPECT_EQ(notice.LblUrl()->pos(), QPoint(16, 78));
  EXPECT_EQ(notice.Button1()->geometry(), QRect(138, 110, 75, 25));
  EXPECT_EQ(notice.Button1()->text(), "Close");
  EXPECT_TRUE(notice.LblUrl()->font().underline());
  EXPECT_EQ(notice.LblUrl()->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(notice.LblUrl()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(RemoteSessionNoticeTest, HebrewLanguageBlanksLabel4) {
  struct Case { const char* code; const char* label4; };
  // Only the exact upper-case LNGHEB blanks Label4. The lower-case code gets the English sentence,
  // so the comparison is case-sensitive.
  const Case cases[] = {
      {"LNGHEB", ""},
      {"LNGENG", "Please use the link below for more information on how to allow this."},
      {"lngheb", "Please use the link below for more information on how to allow this."},
  };
  for (const Case& c : cases) {
    uiport::TextResources::Process().Replace(uiport::text_id::kLanguageCode, c.code);
    TFrmVurUzuDisplayAdsMsg notice(opener_, registry_);
    EXPECT_EQ(notice.Label4()->text(), c.label4) << c.code;
    EXPECT_EQ(notice.Label2()->text(),
              "You can run VeloraCRM while using remote control technologies");
    EXPECT_EQ(notice.LblMsg()->text(), "such as Remote Desktop, Terminal Services and Citrix.");
    EXPECT_EQ(notice.Label3()->text(), ".");
    EXPECT_EQ(notice.LblUrl()->text(), "Learn More");
  }
}

TEST_F(RemoteSessionNoticeTest, EveryTextFitsTheWindowInEitherLanguage) {
  for (const char* code : {"LNGHEB", "LNGENG"}) {
    uiport::TextResources::Process().Replace(uiport::text_id::kLanguageCode, code);
    TFrmVurUzuDisplayAdsMsg notice(opener_, registry_);
    for (QLabel* label : notice.findChildren<QLabel*>()) {
      // QRect::right() is left + width - 1, so a label may end on column width - 1 but not beyond
      // it.
      EXPECT_LE(label->geometry().right(), notice.width() - 1)
          << code << " " << label->objectName().toStdString();
    }
  }
}

TEST_F(RemoteSessionNoticeTest, LearnMoreOpensTheGuideAndCloseEndsIt) {
  TFrmVurUzuDisplayAdsMsg notice(opener_, registry_);
  bool open_after_click = false, open_after_esc = false;
  // Scheduled before exec(), which blocks, so these steps run inside the dialog's own loop.
  testing::WhenModalShown([&](QWidget* w) {
    QTest::mouseClick(notice.LblUrl(), Qt::LeftButton);
    open_after_click = w->isVisible();
    QTest::keyClick(w, Qt::Key_Escape);
    open_after_esc = w->isVisible();
    QTest::mouseClick(notice.Button1(), Qt::LeftButton);
  });
  // Neither the link click nor Escape ends the dialog. Only Close does, and exec then returns 2.
  EXPECT_EQ(notice.exec(), 2);
  EXPECT_TRUE(open_after_click);
  EXPECT_TRUE(open_after_esc);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], kRemoteSessionsGuideUrl);
  EXPECT_TRUE(opened_[0].ends_with("/remote_sessions_guide.htm"));
}

}  // namespace
}  // namespace inxbld::ui

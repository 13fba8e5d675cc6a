// Tests of the frame's own window: the stored placement restored at start and written at
// exit, the menu style from the settings and from the preferences, and the status bar's
// self-updating panels (lock keys, date and time).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "ShellTestSupport.h"
#include "app/RichTextEditorHost.h"
#include "app/keyphrase.h"
#include "app/preferences.h"
#include "control/WPRich.h"

namespace lumaro {
namespace {

using test::TShellFixture;

TEST(ShellWindow, PlacementIsRestoredAndWrittenBack) {
  TShellFixture f;
  EXPECT_TRUE(f.Frame->isMaximized());  // nothing stored: maximised

  // Formstate holds seven comma fields whose last four are left, top, right and bottom, so
  // "50,60,690,540" gives a 640 x 480 window at (50, 60). The other cases have a first field of
  // 201, six or eight fields, or a field that is not a number, and each falls back to a maximised
  // window.
  struct Case {
    const char* stored;
    bool restored;
  } cases[] = {
      {"200,0,1,50,60,690,540", true},     {"201,0,1,50,60,690,540", false},
      {"200,0,1,50,60,690", false},        {"200,0,1,50,60,690,540,9", false},
      {"200,0,1,fifty,60,690,540", false},
  };
  for (const Case& c : cases) {
    f.Settings.Ini().WriteString("Common", "Formstate", c.stored);
    // Each frame reads Formstate while it is constructed, so a new frame is made per case.
    TfrmMain frame(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
    if (c.restored) {
      EXPECT_FALSE(frame.isMaximized()) << c.stored;
      EXPECT_EQ(frame.geometry(), QRect(50, 60, 640, 480)) << c.stored;
    } else {
      EXPECT_TRUE(frame.isMaximized()) << c.stored;
    }
  }

  // Exit writes the placement; the next start takes it, maximised state included.
  {
    TfrmMain frame(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
    frame.setWindowState(Qt::WindowNoState);
    frame.setGeometry(70, 80, 600, 400);
    ASSERT_TRUE(frame.close());
  }
  // Closing wrote 70, 80, 600 x 400 as right 70 + 600 = 670 and bottom 80 + 400 = 480, with 1 as
  // the third field.
  EXPECT_EQ(f.Settings.Ini().ReadString("Common", "Formstate", ""), "200,0,1,70,80,670,480");
  {
    TfrmMain frame(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
    EXPECT_EQ(frame.geometry(), QRect(70, 80, 600, 400));
    // Maximising before close makes the third field 3, and the next frame starts maximised.
    frame.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(frame.close());
  }
  EXPECT_TRUE(f.Settings.Ini().ReadString("Common", "Formstate", "").starts_with("200,0,3,"));
  TfrmMain maximised(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  EXPECT_TRUE(maximised.isMaximized());

  // A place beyond the desktop's right and bottom edges is moved back onto it.
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  // The stored rectangle is 400 x 300, from (right + 300) - (right - 100) and (bottom + 250) -
  // (bottom - 50), and starts 100 and 50 pixels inside the edges; the frame keeps that size and is
  // moved until its right and bottom edges are on the desktop.
  f.Settings.Ini().WriteString("Common", "Formstate",
                               QString("200,0,1,%1,%2,%3,%4")
                                   .arg(desk.right() - 100)
                                   .arg(desk.bottom() - 50)
                                   .arg(desk.right() + 300)
                                   .arg(desk.bottom() + 250)
                                   .toStdString());
  TfrmMain moved(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
  EXPECT_EQ(moved.geometry().size(), QSize(400, 300));
  EXPECT_LE(moved.geometry().right(), desk.right());
  EXPECT_LE(moved.geometry().bottom(), desk.bottom());
}

// Events are processed before the grab so a repaint queued by a style change is in the picture.
QImage BarPicture(TfrmMain& frame) {
  QCoreApplication::processEvents();
  return frame.StandardBar->grab().toImage();
}

TEST(ShellWindow, MenuStyleFromTheSettingsAndThePreferences) {
  TShellFixture f;
  // Only 0, 1 and 2 choose a style (Enhanced, Flat, Standard); absent, out-of-range and
  // non-numeric values all give Flat.
  struct Case {
    const char* stored;  // nullptr: absent
    TMenuStyle style;
  } cases[] = {
      {nullptr, TMenuStyle::Flat},    {"0", TMenuStyle::Enhanced}, {"1", TMenuStyle::Flat},
      {"2", TMenuStyle::Standard},    {"3", TMenuStyle::Flat},     {"-1", TMenuStyle::Flat},
      {"standard", TMenuStyle::Flat},
  };
  for (const Case& c : cases) {
    if (c.stored)
      f.Settings.Ini().WriteString("Common", "MenuStyle", c.stored);
    else
      f.Settings.Ini().DeleteKey("Common", "MenuStyle");
    TfrmMain frame(f.Settings, f.Dialogs, f.Converters, f.ConfigDir);
    EXPECT_EQ(frame.MenuStyle(), c.style) << (c.stored ? c.stored : "absent");
  }

  // Each style looks different on the toolbar.
  f.Frame->resize(800, 600);
  // The frame must be sized and shown for the toolbar grab to hold real pixels.
  f.Frame->show();
  std::vector<QImage> looks;
  for (int style : {0, 1, 2}) {
    f.Frame->SetMenuStyle(style);
    looks.push_back(BarPicture(*f.Frame));
  }
  // All three pairs are compared, so no two styles may look alike.
  EXPECT_NE(looks[0], looks[1]);
  EXPECT_NE(looks[1], looks[2]);
  EXPECT_NE(looks[0], looks[2]);

  // The preferences show the style in use and apply a new one at once.
  f.Frame->SetMenuStyle(0);
  int shown = -1;
  // ShowPreferences runs a modal dialog and returns only when it closes; the zero-delay timer
  // fires inside that dialog's event loop, reads the shown style, picks index 2 and accepts. Its
  // ASSERT only leaves the lambda.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TfrmPrefs*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown = dlg->cmbMenuStyle->currentIndex();
    dlg->cmbMenuStyle->setCurrentIndex(2);
    dlg->accept();
  });
  f.Frame->ShowPreferences();
  // The dialog showed the style in use (0); accepting applied index 2 to the frame, stored 2 in
  // the settings and made the bar look like the Standard picture taken earlier.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(f.Frame->MenuStyle(), TMenuStyle::Standard);
  EXPECT_EQ(f.Settings.MenuStyle(), 2);
  EXPECT_EQ(BarPicture(*f.Frame), looks[2]);
}

TEST(ShellWindow, StatusPanelsFollowTheActiveWindow) {
  TShellFixture f;
  f.Frame->FileNew();
  TfrmChild* first = f.Frame->ActiveChild();
  auto& host = static_cast<TRichTextEditorHost&>(first->Editor());
  // "three words here" is 16 characters in three words, flushed into the document, so the panels
  // will show Col 17, one past its end, and Wordcount 3.
  host.Control().InputString(U"three words here");
  host.Control().FlushTyping();
  host.Control().SetZooming(150);
  // A second child becomes active, so the panels first show the fresh values.
  f.Frame->FileNew();
  auto panels = [&] {
    QStringList texts;
    for (QLabel* p : f.Frame->StatusPanels) texts << p->text();
    return texts;
  };
  const QStringList fresh = {"Ln 1, Col 1", "Page 1 of 1", "Zoom 100%", "", "Wordcount 0"};
  const QStringList typed = {"Ln 1, Col 17", "Page 1 of 1", "Zoom 150%", "Modified", "Wordcount 3"};
  EXPECT_EQ(panels(), fresh);
  f.Frame->ActivateChild(first);
  EXPECT_EQ(panels(), typed);
  // The window menu's action named MDI2 activates the second child again and the panels return to
  // its values.
  f.Frame->findChild<QAction*>("MDI2")->trigger();
  EXPECT_EQ(panels(), fresh);
}

// Two children, the second active. After ApplyEditorSettings the active one drops gridlines and
// the end-of-document line at once, the first keeps them until it is activated, and the scroll bar
// setting reaches only windows made later.
TEST(ShellWindow, ChangedSettingsReachWindowsWhenTheRulesSay) {
  TShellFixture f;
  f.Frame->FileNew();
  f.Frame->FileNew();
  auto control = [](TfrmChild* c) -> TWPRichText& {
    return static_cast<TRichTextEditorHost&>(c->Editor()).Control();
  };
  auto grid = [&](TfrmChild* c) { return (control(c).ViewOptions() & wpShowGridlines) != 0; };
  auto endLine = [&](TfrmChild* c) {
    return (control(c).ViewOptions() & wpNoEndOfDocumentLine) == 0;
  };
  TfrmChild* first = f.Frame->Children()[0];
  TfrmChild* second = f.Frame->Children()[1];
  ASSERT_TRUE(grid(first) && endLine(first) && grid(second) && endLine(second));

  TEditorSettings ed = f.Settings.Editor();
  ed.GrayLines = false;
  ed.EODLine = false;
  ed.Scrollbars = 2;
  ed.Indent = 2.0;
  f.Settings.SetEditor(ed);
  f.Frame->ApplyEditorSettings();
  // At once for the active window and the indent step; the other window on activation.
  EXPECT_FALSE(grid(second));
  EXPECT_FALSE(endLine(second));
  EXPECT_TRUE(grid(first));
  EXPECT_TRUE(endLine(first));
  // 566.929 is 1440 / 2.54.
  EXPECT_EQ(f.Frame->IndentStep, 1134);  // round(2 * 566.929)
  f.Frame->ActivateChild(first);
  EXPECT_FALSE(grid(first));
  EXPECT_FALSE(endLine(first));
  // Scroll bars only for windows created afterwards.
  EXPECT_NE(control(first).horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  f.Frame->FileNew();
  // With Scrollbars at 2, the window made afterwards has its horizontal bar always off, while the
  // first window's policy was left alone.
  EXPECT_EQ(control(f.Frame->ActiveChild()).horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(ShellWindow, LockKeyAndClockPanelsUpdateThemselves) {
  TShellFixture f;
  std::optional<TLockKeys> keys;
  // The frame reads lock keys through LockKeyReader, replaced here by one returning the test's
  // keys; std::nullopt, no reading, blanks all three panels just as keys all off do.
  f.Frame->LockKeyReader = [&] { return keys; };
  struct Case {
    std::optional<TLockKeys> keys;
    QStringList texts;
  } cases[] = {
      {std::nullopt, {"", "", ""}},  // the keyboard cannot be read
      {TLockKeys{}, {"", "", ""}},
      {TLockKeys{true, false, false}, {"NUM", "", ""}},
      {TLockKeys{false, true, true}, {"", "CAPS", "SCRL"}},
      {TLockKeys{true, true, true}, {"NUM", "CAPS", "SCRL"}},
  };
  for (const Case& c : cases) {
    keys = c.keys;
    f.Frame->UpdateSelfUpdatingPanels();
    QStringList texts;
    // LockPanels are in the order NUM, CAPS, SCRL.
    for (QLabel* p : f.Frame->LockPanels) texts << p->text();
    EXPECT_EQ(texts, c.texts);
  }
  // A lock key's release updates the panels at once.
  keys = TLockKeys{false, true, false};
  // Only a key release is sent, with no UpdateSelfUpdatingPanels call, so the CAPS text can come
  // only from the frame's own key handling.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
  QCoreApplication::sendEvent(f.Frame.get(), &release);
  EXPECT_EQ(f.Frame->LockPanels[1]->text(), "CAPS");

  // Clock text: a day of one or two digits and a dot, a capitalised month name, a four-digit year,
  // two spaces, then hh:mm:ss.
  EXPECT_TRUE(QRegularExpression(R"(^\d{1,2}\. [A-Z][a-z]+ \d{4}  \d\d:\d\d:\d\d$)")
                  .match(f.Frame->ClockPanel->text())
                  .hasMatch())
      << f.Frame->ClockPanel->text().toStdString();

  // The position and page panels keep their width and their whole text.
  const QString longText = "Ln 1234567890, Col 1234567890";
  // The width is read before the long text is set; neither width nor text may change, so the label
  // neither grows nor cuts its text.
  const int width = f.Frame->StatusPanels[0]->width();
  f.Frame->StatusPanels[0]->setText(longText);
  EXPECT_EQ(f.Frame->StatusPanels[0]->width(), width);
  EXPECT_EQ(f.Frame->StatusPanels[0]->text(), longText);
}

TEST(ShellWindow, KeyPhraseDialogHidesThePhraseAndAcceptsAnEmptyOne) {
  test::QtTestApp();
  struct Case {
    const char* typed;
    bool ok;
    std::optional<QString> answer;
  } cases[] = {{"", true, QString("")},
               {"s\u00e9cret", true, QString("s\u00e9cret")},
               {"typed", false, std::nullopt}};
  for (const Case& c : cases) {
    // KeyPhrase shows a modal dialog; the timer fires inside it, checks the hidden echo, unhides
    // it, types the case's text and accepts or rejects. An accepted empty field must give an empty
    // string, not std::nullopt; only rejecting gives std::nullopt.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<TfrmKeyphrase*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->windowTitle(), "Enter keyphrase");
      EXPECT_EQ(dlg->edKeyPhrase->echoMode(), QLineEdit::Password);
      dlg->chkHide->setChecked(false);
      EXPECT_EQ(dlg->edKeyPhrase->echoMode(), QLineEdit::Normal);
      dlg->edKeyPhrase->setText(QString::fromUtf8(c.typed));
      c.ok ? dlg->accept() : dlg->reject();
    });
    // A fresh TQtAppDialogs per case, asked with no parent window.
    TQtAppDialogs dialogs;
    EXPECT_EQ(dialogs.KeyPhrase(nullptr), c.answer) << c.typed;
  }
}

}  // namespace
}  // namespace lumaro

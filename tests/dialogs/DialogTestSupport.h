// A real editor control with a few paragraphs for the formatting dialog tests,
// and a way to drive a launcher's modal form from its OnShowDialog event.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLocale>
#include <QTimer>
#include <functional>
#include <memory>

#include "control/WPRich.h"
#include "dialogs/WPCustomAttrDlg.h"
#include "dialogs/WPUtil.h"
#include "model/WPDocumentUndo.h"
#include "qt/QtTestApp.h"

namespace lumaro::test {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // Decimal points, whatever the machine's locale.
    QLocale::setDefault(QLocale::c());
    SetWPDialogUnit(euInch);
    ed = std::make_unique<TWPRichText>();
    ed->ApplyDocumentWindowDefaults();
    ed->resize(600, 400);
    ed->InputString(U"one\rtwo\rthree");
    ed->SetModified(false);
    ed->Engine().UndoLink().ClearUndo();
    ed->SetCaretPosition(4);  // in "two"
  }
  TParagraph* P(int32_t i) { return ed->Engine().Body().At(i); }
  int UndoSteps() { return ed->Engine().UndoLink().UndoStack().UndoSteps(); }

  // Runs `launcher` with `fill` given the form (cast to T) once it is shown;
  // the form is then closed with OK (`ok`) or Cancel. Answers Execute's result.
  template <class T>
  bool Run(TWPCustomAttrDlg& launcher, const std::function<void(T&)>& fill, bool ok) {
    bool filled = false;
    launcher.OnShowDialog = [&](TWPCustomAttrDlg&, QDialog& form) {
      auto* f = dynamic_cast<T*>(&form);
      ASSERT_NE(f, nullptr);
      filled = true;
      // Closed from the form's own event loop, as a user would.
      QTimer::singleShot(0, f, [f, &fill, ok] {
        if (fill) fill(*f);
        if (!f->isVisible()) return;  // the form closed itself
        if (ok)
          f->accept();
        else
          f->reject();
      });
    };
    launcher.SetEditBox(ed.get());
    const bool result = launcher.Execute();
    launcher.OnShowDialog = nullptr;
    EXPECT_TRUE(filled || !result);
    return result;
  }

  std::unique_ptr<TWPRichText> ed;
};

}  // namespace lumaro::test

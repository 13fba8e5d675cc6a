// The "Paragraph Format" dialog (indents, spacing, line spacing, alignment, with
// a preview editor) and its launcher.
#pragma once

#include <QDialog>

#include "dialogs/WPCustomAttrDlg.h"
#include "editing/WpRtfInp.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lumaro {

class TWPCustomRichText;
class TWPRichText;
class TWPValueEdit;

// The entries of the spacing-kind list.
enum TWPSpacingKind : uint8_t { skMultiple = 0, skAtLeast = 1, skExactly = 2 };

class TWPParagraphPropForm : public QDialog {
  Q_OBJECT

 public:
  // Reads the caret paragraph of `editor`.
  explicit TWPParagraphPropForm(TWPCustomRichText& editor, QWidget* parent = nullptr);

  // Hides the "Update" button.
  void SetAutoUpdate(bool on);
  // The change the fields describe (indents, alignment, spacing).
  TWPParChange Change();
  // Applies the change to the editor's selected paragraphs as one undo step.
  bool Apply();

  // OK applies (unless "Update" already applied the same values) and closes.
  void accept() override;
  // Cancel (Escape) takes back what "Update" applied.
  void reject() override;

  TWPValueEdit* edFirst = nullptr;
  TWPValueEdit* edLeft = nullptr;
  TWPValueEdit* edRight = nullptr;
  TWPValueEdit* edBefore = nullptr;
  TWPValueEdit* edAfter = nullptr;
  QComboBox* cmbSpacing = nullptr;  // "multiple", "at least", "exactly"
  TWPValueEdit* edValue = nullptr;
  QComboBox* cmbAlign = nullptr;  // "Left", "Center", "Right", "Justified"
  QLabel* lblBefore = nullptr;
  QLabel* lblAfter = nullptr;
  TWPRichText* preview = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnUpdate = nullptr;

 private:
  void Load();
  void SpacingKindChanged();
  // A length field switched its unit: the dialog unit and every length field follow.
  void UnitChanged(TWPValueEdit* sender);
  void UpdatePreview();
  void Update();

  TWPCustomRichText& editor_;
  bool inCell_ = false;
  int lastKind_ = skMultiple;
  int updates_ = 0;           // undo steps "Update" added
  bool updatedSame_ = false;  // the last "Update" applied what the fields show
};

class TWPParagraphPropDlg : public TWPCustomAttrDlg {
  Q_OBJECT

 public:
  using TWPCustomAttrDlg::TWPCustomAttrDlg;
  // Hides the "Update" button (the frame leaves it off).
  bool AutoUpdate = false;
  bool Execute() override;
};

}  // namespace lumaro

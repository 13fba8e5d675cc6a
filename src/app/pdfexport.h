// The Save as PDF dialog (TfrmPDFExport): file name, the General, Document information
// and Security pages, loaded from and "Set default" written to the settings' [PDF]
// section. Passwords are never stored.
#pragma once

#include <QDialog>
#include <functional>

#include "app/Settings.h"
#include "print/WPPDFR1.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace lumaro {

// The export options the dialog's choices stand for (the passwords as given).
TWPPDFOptions PdfOptionsFrom(const TPdfSettings& choices, const std::string& ownerPassword,
                             const std::string& userPassword);

// The PDF file name proposed for a document: its name with the extension ".pdf";
// nothing for an untitled document.
QString ProposedPdfName(const std::filesystem::path& documentFile);

class TfrmPDFExport : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPDFExport(QWidget* parent = nullptr);

  // Fills every control from the stored choices; the passwords start empty.
  void Load(const TPdfSettings& settings, const QString& fileName);
  TPdfSettings Choices() const;
  QString FileName() const;
  TWPPDFOptions Options() const;
  bool ShowInViewer() const;

  // "Set default": receives the current choices to store.
  std::function<void(const TPdfSettings&)> OnSetDefault;
  // The warning for an empty file name (a message box unless replaced).
  std::function<void(const QString&)> OnWarning;

  QLineEdit* edFilename = nullptr;
  QCheckBox* chkShowInAcrobat = nullptr;
  QTabWidget* Pages = nullptr;
  QButtonGroup* grpCompression = nullptr;
  QButtonGroup* grpEncoding = nullptr;
  QComboBox* cmbShowMode = nullptr;
  QCheckBox* chkCreateThumbs = nullptr;
  QComboBox* cmbFontsMode = nullptr;
  QComboBox* cmbJpegQuality = nullptr;
  QLineEdit *edProducer = nullptr, *edAuthor = nullptr, *edTitle = nullptr, *edSubject = nullptr,
            *edKeywords = nullptr;
  QCheckBox* chkEncrypt = nullptr;
  QLineEdit *edOwnerPW = nullptr, *edUserPW = nullptr;
  QCheckBox *chkPrint = nullptr, *chkCopy = nullptr, *chkChange = nullptr;
  QLabel* lblNotes = nullptr;

  void accept() override;

 private:
  void Browse();
  void UpdateNotes();
  int enablesExtra_ = 0;  // mask bits without a box (8: forms), kept as loaded
};

}  // namespace lumaro

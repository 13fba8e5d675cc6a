/*
 * Builds the save-as-PDF dialog and turns its choices into the PDF writer's options. Load fills
 * the controls from stored TPdfSettings, clamping each index into its control's range. Choices
 * reads the controls back into settings, and PdfOptionsFrom turns settings plus the two passwords
 * into TWPPDFOptions; Options chains the two. Choices carries no passwords, and Load clears both
 * password fields. Any change to compression, encoding or the three combo boxes reruns
 * UpdateNotes, which shows notes built from the current choices, and accept refuses a blank file
 * name.
 */
#include "app/pdfexport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro {

// Compression 0 is none, 1 is run length, 3 is flate with FastCompress, and 2 or any other value
// is flate. The settings field Encryption, clamped to 0..2, fills Encoding, while the encryption
// flags come from Encrypt and the bits of Enables: 1 printing, 2 copying, 4 changing, 8 forms.
// Example: Encrypt false with Enables 5 sets the printing and changing flags without
// wpEncryptFile.
TWPPDFOptions PdfOptionsFrom(const TPdfSettings& s, const std::string& ownerPassword,
                             const std::string& userPassword) {
  TWPPDFOptions o;
  o.CreateThumbnails = s.CreateThumbs;
  o.FastCompress = false;
  switch (s.Compression) {
    case 0:
      o.Compression = wpCompressNone;
      break;
    case 1:
      o.Compression = wpCompressRunlength;
      break;
    case 3:
      o.Compression = wpCompressFlate;
      o.FastCompress = true;
      break;
    default:
      o.Compression = wpCompressFlate;
      break;
  }
  // Each index is clamped into its enum's range, so a stored JPGQuality of 7 becomes 5.
  o.Encoding = static_cast<TWPPDFEncoding>(std::clamp(s.Encryption, 0, 2));
  o.PageMode = static_cast<TWPPDFPageMode>(std::clamp(s.ShowMode, 0, 3));
  o.FontMode = static_cast<TWPPDFFontMode>(std::clamp(s.FontsMode, 0, 3));
  o.JpegQuality = static_cast<TWPPDFJpegQuality>(std::clamp(s.JPGQuality, 0, 5));
  o.Info.Author = s.Author;
  o.Info.Keywords = s.Keywords;
  o.Info.Subject = s.Subject;
  o.Info.Title = s.Title;
  o.Info.Producer = "Lumaro";
  o.Encryption = 0;
  if (s.Encrypt) o.Encryption |= wpEncryptFile;
  if (s.Enables & 1) o.Encryption |= wpEnablePrinting;
  if (s.Enables & 2) o.Encryption |= wpEnableCopying;
  if (s.Enables & 4) o.Encryption |= wpEnableChanging;
  if (s.Enables & 8) o.Encryption |= wpEnableForms;
  o.OwnerPassword = ownerPassword;
  o.UserPassword = userPassword;
  return o;
}

// Replaces or adds the extension, so letter.rtf and letter both become letter.pdf; an empty path
// gives an empty string.
QString ProposedPdfName(const std::filesystem::path& documentFile) {
  if (documentFile.empty()) return {};
  std::filesystem::path p = documentFile;
  p.replace_extension(".pdf");
  return QString::fromStdString(p.string());
}

TfrmPDFExport::TfrmPDFExport(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPDFExport");
  setWindowTitle("Save as PDF...");
  auto* root = new QVBoxLayout(this);
  auto* heading = new QLabel("Save as PDF", this);
  QFont big = heading->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  heading->setFont(big);
  root->addWidget(heading);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("Filename", this));
  edFilename = new QLineEdit(this);
  edFilename->setObjectName("edFilename");
  fileRow->addWidget(edFilename, 1);
  auto* browse = new QToolButton(this);
  browse->setText("...");
  connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
  fileRow->addWidget(browse);
  root->addLayout(fileRow);
  chkShowInAcrobat = new QCheckBox("Start Adobe AcrobatReader after creation", this);
  root->addWidget(chkShowInAcrobat);

  Pages = new QTabWidget(this);
  root->addWidget(Pages, 1);

  // General.
  auto* general = new QWidget;
  auto* g = new QVBoxLayout(general);
  // Button ids follow the item order from 0, so checkedId equals the settings index. The group is
  // created here and handed back through the reference.
  auto radios = [this](const char* title, std::initializer_list<const char*> items,
                       QButtonGroup*& group) {
    auto* box = new QGroupBox(title);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(this);
    int id = 0;
    for (const char* item : items) {
      auto* r = new QRadioButton(item, box);
      group->addButton(r, id++);
      l->addWidget(r);
    }
    return box;
  };
  auto* groups = new QHBoxLayout;
  groups->addWidget(radios("Compression",
                           {"none", "run length", "deflate text", "deflate text (fast)"},
                           grpCompression));
  groups->addWidget(radios("Encoding", {"none", "ASCII85", "Hex"}, grpEncoding));
  g->addLayout(groups);
  auto* form = new QFormLayout;
  cmbShowMode = new QComboBox;
  cmbShowMode->addItems({"none", "Outline", "Thumbnails", "Full screen"});
  form->addRow("Show mode", cmbShowMode);
  chkCreateThumbs = new QCheckBox("Create thumbnails");
  form->addRow(chkCreateThumbs);
  cmbFontsMode = new QComboBox;
  cmbFontsMode->addItems({"TrueType fonts", "Embed TrueType fonts",
                          "Embed only Symbol TrueType fonts", "14 Base Type1 Fonts"});
  form->addRow("Fonts mode", cmbFontsMode);
  cmbJpegQuality = new QComboBox;
  cmbJpegQuality->addItems({"no JPEG used", "10%", "25%", "50%", "75%", "100%"});
  form->addRow("JPEG Quality", cmbJpegQuality);
  g->addLayout(form);
  // What the PDF can only approximate is said here.
  lblNotes = new QLabel;
  lblNotes->setObjectName("lblNotes");
  lblNotes->setWordWrap(true);
  g->addWidget(lblNotes);
  g->addStretch();
  Pages->addTab(general, "General");

  // Document information.
  auto* info = new QWidget;
  auto* f = new QFormLayout(info);
  edProducer = new QLineEdit("Lumaro");
  edProducer->setReadOnly(true);
  edAuthor = new QLineEdit;
  edTitle = new QLineEdit;
  edSubject = new QLineEdit;
  edKeywords = new QLineEdit;
  f->addRow("Producer", edProducer);
  f->addRow("Author", edAuthor);
  f->addRow("Title", edTitle);
  f->addRow("Subject", edSubject);
  f->addRow("Keywords", edKeywords);
  Pages->addTab(info, "Document information");

  // Security.
  auto* security = new QWidget;
  auto* s = new QVBoxLayout(security);
  chkEncrypt = new QCheckBox("Encrypt PDF file");
  s->addWidget(chkEncrypt);
  auto* pw = new QFormLayout;
  edOwnerPW = new QLineEdit;
  edOwnerPW->setEchoMode(QLineEdit::Password);
  edUserPW = new QLineEdit;
  edUserPW->setEchoMode(QLineEdit::Password);
  pw->addRow("Owner password", edOwnerPW);
  pw->addRow("User password", edUserPW);
  s->addLayout(pw);
  auto* can = new QGroupBox("User can...");
  auto* c = new QVBoxLayout(can);
  chkPrint = new QCheckBox("print document");
  chkCopy = new QCheckBox("copy document");
  chkChange = new QCheckBox("change document");
  c->addWidget(chkPrint);
  c->addWidget(chkCopy);
  c->addWidget(chkChange);
  s->addWidget(can);
  auto* note = new QLabel(
      "Please note that the user will only be asked for a password to open the file if you "
      "set a password in the property \"User password\".");
  note->setWordWrap(true);
  s->addWidget(note);
  s->addStretch();
  Pages->addTab(security, "Security");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Set default passes the current choices, which hold no passwords, to OnSetDefault when one is
  // set, and the dialog stays open.
  QPushButton* setDefault = buttons->addButton("Set default", QDialogButtonBox::ResetRole);
  connect(setDefault, &QPushButton::clicked, this, [this] {
    if (OnSetDefault) OnSetDefault(Choices());
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);

  // Any change to these controls rebuilds the notes.
  for (QButtonGroup* group : {grpCompression, grpEncoding})
    connect(group, &QButtonGroup::idClicked, this, [this] { UpdateNotes(); });
  for (QComboBox* box : {cmbShowMode, cmbFontsMode, cmbJpegQuality})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateNotes(); });
}

void TfrmPDFExport::Load(const TPdfSettings& p, const QString& fileName) {
  edFilename->setText(fileName);
  // Each stored index is clamped to its control's range before it is selected.
  if (QAbstractButton* b = grpCompression->button(std::clamp(p.Compression, 0, 3)))
    b->setChecked(true);
  if (QAbstractButton* b = grpEncoding->button(std::clamp(p.Encryption, 0, 2))) b->setChecked(true);
  cmbShowMode->setCurrentIndex(std::clamp(p.ShowMode, 0, 3));
  chkCreateThumbs->setChecked(p.CreateThumbs);
  cmbFontsMode->setCurrentIndex(std::clamp(p.FontsMode, 0, 3));
  edAuthor->setText(QString::fromStdString(p.Author));
  edTitle->setText(QString::fromStdString(p.Title));
  edSubject->setText(QString::fromStdString(p.Subject));
  edKeywords->setText(QString::fromStdString(p.Keywords));
  chkEncrypt->setChecked(p.Encrypt);
  // Passwords are not part of the settings, so both fields start empty.
  edOwnerPW->clear();
  edUserPW->clear();
  chkPrint->setChecked(p.Enables & 1);
  chkCopy->setChecked(p.Enables & 2);
  chkChange->setChecked(p.Enables & 4);
  // Bits above the three check boxes are kept aside: Enables 13 checks print and change and keeps
  // 8, and Choices writes 13 back when nothing changes.
  enablesExtra_ = p.Enables & ~7;
  cmbJpegQuality->setCurrentIndex(std::clamp(p.JPGQuality, 0, 5));
  chkShowInAcrobat->setChecked(p.ShowInAcrobat);
  Pages->setCurrentIndex(0);
  UpdateNotes();
}

TPdfSettings TfrmPDFExport::Choices() const {
  TPdfSettings p;
  // checkedId is -1 when no button is checked, and that becomes 0.
  p.Compression = std::max(0, grpCompression->checkedId());
  p.Encryption = std::max(0, grpEncoding->checkedId());
  p.ShowMode = cmbShowMode->currentIndex();
  p.CreateThumbs = chkCreateThumbs->isChecked();
  p.FontsMode = cmbFontsMode->currentIndex();
  p.Author = edAuthor->text().toStdString();
  p.Title = edTitle->text().toStdString();
  p.Subject = edSubject->text().toStdString();
  p.Keywords = edKeywords->text().toStdString();
  p.Encrypt = chkEncrypt->isChecked();
  p.Enables = (chkPrint->isChecked() ? 1 : 0) | (chkCopy->isChecked() ? 2 : 0) |
              (chkChange->isChecked() ? 4 : 0) | enablesExtra_;
  p.JPGQuality = cmbJpegQuality->currentIndex();
  p.ShowInAcrobat = chkShowInAcrobat->isChecked();
  return p;
}

QString TfrmPDFExport::FileName() const {
  return edFilename->text().trimmed();
}

TWPPDFOptions TfrmPDFExport::Options() const {
  return PdfOptionsFrom(Choices(), edOwnerPW->text().toStdString(), edUserPW->text().toStdString());
}

bool TfrmPDFExport::ShowInViewer() const {
  return chkShowInAcrobat->isChecked();
}

void TfrmPDFExport::accept() {
  // The name is trimmed, so a name of only spaces is refused and the dialog stays open. OnWarning,
  // when set, is called in place of the message box.
  if (FileName().isEmpty()) {
    const QString text = "Please enter a valid filename!";
    if (OnWarning)
      OnWarning(text);
    else
      QMessageBox::warning(this, windowTitle(), text);
    return;
  }
  QDialog::accept();
}

void TfrmPDFExport::Browse() {
  QString name =
      QFileDialog::getSaveFileName(this, "Save as PDF", FileName(), "PDF document (*.pdf)");
  if (name.isEmpty()) return;
  // Only a name without any suffix gets .pdf added: report becomes report.pdf, while report.v2
  // stays as chosen.
  if (QFileInfo(name).suffix().isEmpty()) name += ".pdf";
  edFilename->setText(name);
}

void TfrmPDFExport::UpdateNotes() {
  // Both passwords are left empty here, so the notes are built from the current choices alone.
  lblNotes->setText(QString::fromStdString(PDFOptionNotes(PdfOptionsFrom(Choices(), {}, {}))));
}

}  // namespace lumaro

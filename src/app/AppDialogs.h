// The questions, reports and file choices the shell puts to the user, behind one
// interface so tests can answer them with doubles; TQtAppDialogs shows the real ones.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/TextCommands.h"

class QPrinter;
class QWidget;

namespace lumaro {

class TfrmPDFExport;

enum class TMsgAnswer { Yes, No, Cancel, Ok };

class IAppDialogs {
 public:
  virtual ~IAppDialogs() = default;

  // A confirmation with Yes, No and Cancel.
  virtual TMsgAnswer Confirm(QWidget* parent, const QString& text) = 0;
  // Information, error and warning reports with an OK button.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  virtual void Error(QWidget* parent, const QString& text, const QString& caption = {}) = 0;
  virtual void Warning(QWidget* parent, const QString& text) = 0;

  // The open and save dialogs; an empty answer means cancelled. `filter` uses the
  // "Name (*.a *.b)|*.a;*.b" pairs of the menus, separated by "|".
  virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& filter) = 0;

  // The key-phrase dialog; nothing when cancelled. An empty phrase is a phrase.
  virtual std::optional<QString> KeyPhrase(QWidget* parent) = 0;

  // The new-version dialog, started from the stored option and box; false when it
  // was not confirmed with OK.
  virtual bool NewVersion(QWidget* parent, int& option, bool& dontAskAgain) = 0;

  // The system print dialog (printer, range, copies) for a document of `pages` pages,
  // setting `printer` up; false when cancelled. Stand-ins cancel.
  virtual bool Print(QWidget* parent, QPrinter& printer, int pages) { return false; }
  // Shows the Save as PDF dialog, already loaded; false when cancelled. Stand-ins cancel.
  virtual bool PdfExport(TfrmPDFExport& dialog) { return false; }
  // The active document's file (empty: none or untitled); the file dialogs open in its
  // folder, else in the folder last used, else in the home folder.
  virtual void SetActiveDocument(const QString&) {}

  // The choices of the Format and Insert commands; nothing when cancelled (what a
  // double that does not answer them gives).
  // The font dialog started with `start`.
  virtual std::optional<TFontChoice> ChooseFont(QWidget*, const TFontChoice&) { return {}; }
  // The colour dialog started with `start`.
  virtual std::optional<QColor> ChooseColor(QWidget*, const QColor&) { return {}; }
  // A one-line input with a caption, a prompt and a default text.
  virtual std::optional<QString> InputText(QWidget*, const QString&, const QString&,
                                           const QString&) {
    return {};
  }
  // A pick list with a caption: the chosen entry.
  virtual std::optional<QString> PickItem(QWidget*, const QString&, const QStringList&) {
    return {};
  }
};

// Qt's message boxes and file dialogs. Each file dialog keeps the filter entry the
// user last chose and the file name of its previous use.
class TQtAppDialogs : public IAppDialogs {
 public:
  TMsgAnswer Confirm(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text, const QString& caption) override;
  void Warning(QWidget* parent, const QString& text) override;
  QString OpenFileName(QWidget* parent, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& filter) override;
  std::optional<QString> KeyPhrase(QWidget* parent) override;
  bool NewVersion(QWidget* parent, int& option, bool& dontAskAgain) override;
  bool Print(QWidget* parent, QPrinter& printer, int pages) override;
  bool PdfExport(TfrmPDFExport& dialog) override;
  void SetActiveDocument(const QString& file) override { document_ = file; }
  std::optional<TFontChoice> ChooseFont(QWidget* parent, const TFontChoice& start) override;
  std::optional<QColor> ChooseColor(QWidget* parent, const QColor& start) override;
  std::optional<QString> InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                   const QString& text) override;
  std::optional<QString> PickItem(QWidget* parent, const QString& caption,
                                  const QStringList& items) override;

 private:
  QString openFilter_, saveFilter_;
  QString openName_, saveName_;
  QString document_;
};

// Where a file dialog opens: the folder of `document` when it has one that exists, else
// `lastUsed`'s folder (a file or folder) when it exists, else the home folder.
QString FileDialogFolder(const QString& document, const QString& lastUsed);

// "A (*.a)|*.a|B (*.b)|*.b" as Qt's ";;"-separated name filters ("A (*.a)", "B (*.b)").
QString MenuFilterToQt(const QString& filter);

}  // namespace lumaro

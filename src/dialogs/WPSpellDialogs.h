// The spelling dialog (a word not in the dictionary, in its context, with
// suggestions), the thesaurus dialog (meanings and synonyms) and the spelling
// options dialog (language, live spelling and correction, the user's words).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "dialogs/WPSpellCommands.h"
#include "spelling/WPSpellChecker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace lumaro {

class TWPSpellDialog : public QDialog {
  Q_OBJECT
 public:
  // Shows the words `run` rejects one after the other.
  TWPSpellDialog(TWPSpellCheckRun& run, QWidget* parent = nullptr);

  // Moves to the next rejected word; closes the dialog (accepted) at the end.
  // Answers whether a word is shown.
  bool ShowNext();

  QLabel* lblContext = nullptr;
  QLineEdit* edChangeTo = nullptr;
  QListWidget* lstSuggestions = nullptr;
  QPushButton *btnIgnore, *btnIgnoreAll, *btnAdd, *btnChange, *btnChangeAll, *btnCancel;
  // A report (a failed write of the user's words); a message box unless replaced.
  std::function<void(QWidget* owner, const QString& text)> Report;

 private:
  TWPSpellCheckRun& run_;
};

class TWPThesaurusDialog : public QDialog {
  Q_OBJECT
 public:
  // `lookup` answers the meanings of a word.
  TWPThesaurusDialog(const std::u32string& word,
                     std::function<std::vector<TWPMeaning>(const std::u32string&)> lookup,
                     QWidget* parent = nullptr);
  // The word chosen to replace the looked-up one.
  QString Replacement() const;
  void LookUp(const QString& word);

  QLineEdit* edLookedUp = nullptr;
  QListWidget* lstMeanings = nullptr;
  QListWidget* lstSynonyms = nullptr;
  QLineEdit* edReplaceWith = nullptr;
  QPushButton *btnReplace, *btnLookUp, *btnCancel;
  QLabel* lblNothing = nullptr;

 private:
  std::function<std::vector<TWPMeaning>(const std::u32string&)> lookup_;
  std::vector<TWPMeaning> meanings_;
};

// The options the spelling options dialog edits.
struct TWPSpellOptions {
  std::string Language;
  bool LiveSpelling = true;
  bool LiveCorrect = true;
  bool IgnoreUpperCase = false;
  bool IgnoreWithNumbers = true;
  std::vector<std::u32string> UserWords;
};

class TWPSpellOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  TWPSpellOptionsDialog(const TWPSpellOptions& options, const std::vector<std::string>& languages,
                        QWidget* parent = nullptr);
  TWPSpellOptions Options() const;

  QComboBox* cmbLanguage = nullptr;
  QCheckBox *chkLiveSpelling, *chkLiveCorrect, *chkIgnoreUpperCase, *chkIgnoreNumbers;
  QPlainTextEdit* edUserWords = nullptr;
};

}  // namespace lumaro

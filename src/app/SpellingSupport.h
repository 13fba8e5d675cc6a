// The frame's spell checker and thesaurus: the checker with its dictionaries
// and the user's files (in the settings folder), live spelling and live
// correction on the active editor, the right-click menu on a marked word, and
// the Spelling, Thesaurus and Spelling options commands.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>

#include "control/WpWinCtr.h"
#include "dialogs/WPSpellDialogs.h"

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace lumaro {

class IAppDialogs;
class TLumaroSettings;
class TWPCustomRtfEdit;
class TWPLiveSpelling;
class TWPSpellChecker;

inline constexpr const char* kSecSpelling = "Spelling";
inline constexpr const char* kNoDictionary =
    "No spelling dictionary is installed (hunspell-en-us or another hunspell-* package).";
inline constexpr const char* kNoThesaurus =
    "No thesaurus is installed for this language (mythes-en-us or another mythes-* package).";

class TSpellingSupport : public QObject {
  Q_OBJECT
 public:
  // `dictionaryFolders` are searched in order; `configDir` holds the user's
  // word list and auto-correct table.
  TSpellingSupport(TLumaroSettings& settings, IAppDialogs& dialogs, std::filesystem::path configDir,
                   std::vector<std::filesystem::path> dictionaryFolders, QWidget* owner);
  ~TSpellingSupport() override;

  // The checker, its dictionary loaded on first use.
  TWPSpellChecker& Checker();
  TWPSpellOptions Options() const { return options_; }
  // Applies and stores options (restarting or stopping live spelling and correction).
  void SetOptions(const TWPSpellOptions& options);

  // The editor live spelling and live correction follow (the active one).
  void SetLiveControl(TWPCustomRtfEdit* editor);
  TWPCustomRtfEdit* LiveControl() const { return liveControl_; }
  TWPLiveSpelling* Live() const { return live_.get(); }
  // Runs the idle checking until everything is checked (tests).
  void FinishIdleChecks();

  // ---- commands
  // The spelling dialog over the editor's text (mode 2 the whole text, 0 the selection).
  void CheckEditor(TWPCustomRtfEdit& editor, int mode);
  void ThesaurusLookup(TWPCustomRtfEdit& editor);
  void ShowOptions();
  // The menu on a misspelled word under the caret (a right click placed it
  // there); false when the word carries no mark.
  bool ContextMenu(TWPCustomRtfEdit& editor, const QPoint& viewportPos);

  // How dialogs and menus run; tests answer them.
  std::function<int(QDialog&)> RunDialog;                  // default: exec()
  std::function<QAction*(QMenu&, const QPoint&)> RunMenu;  // default: exec(global point)

 private:
  void StartLive();
  void StopLive(bool touchEditor);
  void IdleTick();
  void CompleteWord(char32_t& lastChar);
  void Report(const QString& text);
  bool EnsureDictionary(bool quiet);

  TLumaroSettings& settings_;
  IAppDialogs& dialogs_;
  std::filesystem::path configDir_;
  std::vector<std::filesystem::path> folders_;
  QWidget* owner_;
  std::unique_ptr<TWPSpellChecker> checker_;
  bool loaded_ = false;
  TWPSpellOptions options_;
  QPointer<TWPCustomRtfEdit> liveControl_;
  std::unique_ptr<TWPLiveSpelling> live_;
  std::function<void(char32_t&)> savedCompleteWord_;
  bool correcting_ = false;
  QTimer* idle_ = nullptr;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace lumaro

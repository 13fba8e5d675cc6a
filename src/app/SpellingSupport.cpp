// The frame's spell checker: options in [Spelling] of the settings file, the
// user's files in the settings folder, live spelling in idle slices, the
// right-click menu and the spelling, thesaurus and options dialogs.
#include "app/SpellingSupport.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <cstdlib>

#include "app/AppDialogs.h"
#include "app/Settings.h"
#include "control/WpWinCtr.h"
#include "search/WPUnicodeChars.h"
#include "spelling/WPLiveSpell.h"
#include "spelling/WPSpellChecker.h"

namespace lumaro {

namespace {

// The language of the environment ("de_DE.UTF-8" -> "de_DE").
std::string EnvironmentLanguage() {
  // The first variable that is set and names a real language wins. The value is cut at the first
  // "." or "@", so "sr_RS@latin" gives "sr_RS", and "C.UTF-8" gives "C", which is skipped in
  // favour of the next variable.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s = v;
    s = s.substr(0, s.find_first_of(".@"));
    if (s != "C" && s != "POSIX") return s;
  }
  return {};
}

}  // namespace

TSpellingSupport::TSpellingSupport(TLumaroSettings& settings, IAppDialogs& dialogs,
                                   std::filesystem::path configDir,
                                   std::vector<std::filesystem::path> dictionaryFolders,
                                   QWidget* owner)
    : settings_(settings),
      dialogs_(dialogs),
      configDir_(std::move(configDir)),
      folders_(std::move(dictionaryFolders)),
      owner_(owner),
      checker_(std::make_unique<TWPSpellChecker>()) {
  TWPIniFile& ini = settings_.Ini();
  // The options come from [Spelling], with live spelling, live correction and the numbers rule on
  // by default.
  options_.Language = ini.ReadString(kSecSpelling, "Language", "");
  options_.LiveSpelling = ini.ReadBool(kSecSpelling, "LiveSpelling", true);
  options_.LiveCorrect = ini.ReadBool(kSecSpelling, "LiveCorrect", true);
  options_.IgnoreUpperCase = ini.ReadBool(kSecSpelling, "IgnoreUpperCase", false);
  options_.IgnoreWithNumbers = ini.ReadBool(kSecSpelling, "IgnoreNumbers", true);
  checker_->IgnoreUpperCase = options_.IgnoreUpperCase;
  checker_->IgnoreWithNumbers = options_.IgnoreWithNumbers;
  checker_->UserWordsFile = configDir_ / "spelling-words.txt";
  checker_->AutoCorrectFile = configDir_ / "autocorrect.txt";
  // The dialog and menu runners are replaceable callbacks that default to the modal exec calls.
  RunDialog = [](QDialog& d) { return d.exec(); };
  RunMenu = [](QMenu& m, const QPoint& at) { return m.exec(at); };
  // The idle timer is single-shot and parented to this object, so each slice is scheduled
  // explicitly and Qt deletes the timer.
  idle_ = new QTimer(this);
  idle_->setSingleShot(true);
  idle_->setInterval(0);
  connect(idle_, &QTimer::timeout, this, [this] { IdleTick(); });
}

TSpellingSupport::~TSpellingSupport() {
  // touchEditor is true here, so an editor that is still attached gets its marks cleared and its
  // word hook restored.
  StopLive(true);
}

bool TSpellingSupport::EnsureDictionary(bool quiet) {
  // loaded_ is set before the work starts, so dictionary discovery and the user-file read happen
  // once, even when they fail. A user-file error is reported only by that first call, and only
  // when it is not quiet.
  if (!loaded_) {
    loaded_ = true;
    checker_->SetDictionaries(FindDictionaries(folders_));
    // The first language that the checker accepts wins, in this order: the saved option, the
    // environment, en_US, then each installed dictionary. Empty entries are skipped.
    std::vector<std::string> order{options_.Language, EnvironmentLanguage(), "en_US"};
    for (const TWPDictionaryInfo& d : checker_->Dictionaries()) order.push_back(d.Language);
    for (const std::string& lang : order)
      if (!lang.empty() && checker_->SetLanguage(lang)) break;
    options_.Language = checker_->Language();
    std::string error;
    if (!checker_->LoadUserFiles(&error) && !quiet) Report(QString::fromStdString(error));
  }
  if (!checker_->HasDictionary() && !quiet) Report(kNoDictionary);
  return checker_->HasDictionary();
}

TWPSpellChecker& TSpellingSupport::Checker() {
  EnsureDictionary(true);
  return *checker_;
}

void TSpellingSupport::Report(const QString& text) {
  dialogs_.Information(owner_, text);
}

void TSpellingSupport::SetLiveControl(TWPCustomRtfEdit* editor) {
  // Calling again with the same editor does nothing. A nullptr detaches the current editor without
  // attaching another.
  if (editor == liveControl_) return;
  StopLive(true);
  liveControl_ = editor;
  StartLive();
}

void TSpellingSupport::StartLive() {
  TWPCustomRtfEdit* ed = liveControl_;
  if (!ed) return;
  // When the editor is destroyed, StopLive(false) detaches without touching the dying widget.
  connections_ << connect(ed, &QObject::destroyed, this, [this] { StopLive(false); });
  if (options_.LiveSpelling) {
    live_ = std::make_unique<TWPLiveSpelling>(
        ed->Engine(), [this](std::u32string_view w) { return checker_->Check(w); });
    connections_ << connect(ed, &TWPCustomRtfEdit::ChangeSelection, this, [this] {
      if (live_ && live_->CaretMoved() && liveControl_) liveControl_->viewport()->update();
    });
    // The dictionary is read and the marks made once the window has painted.
    idle_->start(0);
  }
  if (options_.LiveCorrect) {
    // Any existing hook is saved and restored by StopLive; CompleteWord calls it after its own
    // work.
    savedCompleteWord_ = ed->AfterCompleteWord;
    ed->AfterCompleteWord = [this](char32_t& c) { CompleteWord(c); };
  }
}

void TSpellingSupport::StopLive(bool touchEditor) {
  // The connections are dropped first, so no signal reaches this object while it tears down.
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  idle_->stop();
  TWPCustomRtfEdit* ed = liveControl_;
  if (live_) {
    // Stop cleans up in a living editor; Abandon only drops the live checker's state when the
    // editor is gone.
    if (touchEditor && ed)
      live_->Stop();
    else
      live_->Abandon();
    live_.reset();
    if (touchEditor && ed) ed->viewport()->update();
  }
  if (touchEditor && ed && options_.LiveCorrect) ed->AfterCompleteWord = savedCompleteWord_;
  savedCompleteWord_ = nullptr;
  liveControl_ = nullptr;
}

void TSpellingSupport::IdleTick() {
  TWPCustomRtfEdit* ed = liveControl_;
  if (!ed || !live_) return;
  // Reading the dictionary takes a moment: a window on the screen paints its
  // text first.
  if (!loaded_ && ed->isVisible() && ed->Stats().Events == 0) {
    idle_->start(50);
    return;
  }
  // EnsureDictionary also moves the pending language choice into the checker. Without a dictionary
  // the slices stop until the timer is started again.
  if (!EnsureDictionary(true)) return;
  const int64_t before = live_->Changes();
  if (!live_->Running()) live_->Start(true);
  const bool more = live_->CheckIdle(5000);
  // The viewport is repainted only when this slice changed marks, and the next slice is queued
  // only while work remains.
  if (live_->Changes() != before) ed->viewport()->update();
  if (more) idle_->start(0);
}

void TSpellingSupport::FinishIdleChecks() {
  // Runs the queued slices at once until a slice no longer restarts the timer; a queued 50 ms wait
  // is also cut short.
  while (idle_->isActive()) {
    idle_->stop();
    IdleTick();
  }
}

void TSpellingSupport::CompleteWord(char32_t& lastChar) {
  TWPCustomRtfEdit* ed = liveControl_;
  // correcting_ keeps a replacement from re-entering this method.
  if (ed && !correcting_ && EnsureDictionary(true)) {
    correcting_ = true;
    ed->FlushTyping();
    TWPRTFTextInput& e = ed->Engine();
    TParagraph* par = e.Cursor.Par;
    const int32_t end = e.Cursor.Offset;
    if (par && !e.HasSelection() && end > 0) {
      // The scan walks back over word characters that are not hidden. With "teh" at offsets 9..12
      // and the caret at 12, start becomes 9 and the word is "teh".
      int32_t start = end;
      while (start > 0 && IsWordChar(par->Char(start - 1)) && !par->Attr(start - 1).Has(afsHidden))
        --start;
      if (start < end) {
        const std::u32string word(par->Text(start, end - start));
        if (auto fix = checker_->AutoCorrection(word); fix && *fix != word)
          ReplaceTextAt(*ed, e.GetAbsPos(par, start), end - start, *fix);
      }
    }
    correcting_ = false;
  }
  // The saved hook always runs, whether or not a correction was made.
  if (savedCompleteWord_) savedCompleteWord_(lastChar);
}

void TSpellingSupport::CheckEditor(TWPCustomRtfEdit& editor, int mode) {
  if (!EnsureDictionary(false)) return;
  editor.FlushTyping();
  const int64_t caret = editor.CaretPosition();
  // The live checker is passed only when this editor is the live one, so the run can update the
  // marks that are already shown.
  TWPSpellCheckRun run(editor, *checker_, &editor == liveControl_ ? live_.get() : nullptr, mode);
  TWPSpellDialog dialog(run, owner_);
  dialog.Report = [this](QWidget*, const QString& text) { Report(text); };
  bool finished = true;
  // When ShowNext finds nothing, the dialog never opens and the check counts as finished.
  if (dialog.ShowNext()) finished = RunDialog(dialog) == QDialog::Accepted;
  // The caret goes back where the check began.
  if (run.Changed() == 0) editor.SetCaretPosition(caret);
  // Mode 0, used from the context menu, ends without the completion message.
  if (finished && mode != 0) Report(kSpellingComplete);
}

void TSpellingSupport::ThesaurusLookup(TWPCustomRtfEdit& editor) {
  EnsureDictionary(true);
  if (!checker_->HasThesaurus()) {
    Report(kNoThesaurus);
    return;
  }
  const TWPWordAt word = WordAtCaret(editor);
  if (word.Text.empty()) {
    Report("Place the caret on a word to look it up.");
    return;
  }
  // The word is selected so the user sees what the dialog replaces.
  editor.SelectRange(word.Pos, static_cast<int64_t>(word.Text.size()));
  TWPThesaurusDialog dialog(
      word.Text, [this](const std::u32string& w) { return checker_->Lookup(w); }, owner_);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  const std::u32string with = dialog.Replacement().toStdU32String();
  if (!with.empty() && with != word.Text)
    ReplaceTextAt(editor, word.Pos, static_cast<int32_t>(word.Text.size()), with);
}

void TSpellingSupport::SetOptions(const TWPSpellOptions& o) {
  EnsureDictionary(true);
  // The options reach the settings file before anything else, even when applying a language or
  // user words fails below.
  TWPIniFile& ini = settings_.Ini();
  ini.WriteString(kSecSpelling, "Language", o.Language);
  ini.WriteBool(kSecSpelling, "LiveSpelling", o.LiveSpelling);
  ini.WriteBool(kSecSpelling, "LiveCorrect", o.LiveCorrect);
  ini.WriteBool(kSecSpelling, "IgnoreUpperCase", o.IgnoreUpperCase);
  ini.WriteBool(kSecSpelling, "IgnoreNumbers", o.IgnoreWithNumbers);
  TWPCustomRtfEdit* ed = liveControl_;
  // liveControl_ is kept in ed because StopLive clears it. Restarting on the same editor makes
  // changed live options take effect.
  StopLive(true);
  checker_->IgnoreUpperCase = o.IgnoreUpperCase;
  checker_->IgnoreWithNumbers = o.IgnoreWithNumbers;
  if (!o.Language.empty() && o.Language != checker_->Language()) checker_->SetLanguage(o.Language);
  std::string error;
  if (o.UserWords != checker_->UserWords() && !checker_->SetUserWords(o.UserWords, &error))
    Report(QString::fromStdString(error));
  options_ = o;
  options_.Language = checker_->Language();
  // The user words live in the checker, so options_ keeps an empty list; ShowOptions fills it from
  // the checker each time.
  options_.UserWords.clear();
  liveControl_ = ed;
  StartLive();
}

void TSpellingSupport::ShowOptions() {
  EnsureDictionary(true);
  TWPSpellOptions o = options_;
  o.UserWords = checker_->UserWords();
  std::vector<std::string> languages;
  for (const TWPDictionaryInfo& d : checker_->Dictionaries()) languages.push_back(d.Language);
  TWPSpellOptionsDialog dialog(o, languages, owner_);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  const TWPSpellOptions chosen = dialog.Options();
  SetOptions(chosen);
}

// Returns false only when there is a selection, no paragraph at the caret, or no misspelled word
// under the caret.
bool TSpellingSupport::ContextMenu(TWPCustomRtfEdit& editor, const QPoint& viewportPos) {
  TWPRTFTextInput& e = editor.Engine();
  TParagraph* par = e.Cursor.Par;
  if (!par || e.HasSelection()) return false;
  const int32_t caret = e.Cursor.Offset;
  TWPWordSpan word{-1, -1};
  ForEachSpellWord(*par, [&](TWPWordSpan w) {
    // Returning false ends the walk: either the word starts after the caret, or it is the marked
    // word under it. A caret right after a word's last letter still counts as being on that word.
    if (caret < w.Start) return false;
    if (caret <= w.End && par->Attr(w.Start).Has(afsMisSpelled)) {
      word = w;
      return false;
    }
    return true;
  });
  if (word.Start < 0) return false;
  const std::u32string text(par->Text(word.Start, word.End - word.Start));
  const int64_t pos = e.GetAbsPos(par, word.Start);
  const int32_t len = word.End - word.Start;
  editor.SelectRange(pos, len);

  QMenu menu(&editor);
  std::vector<std::pair<QAction*, std::u32string>> replace, autoCorrect;
  // Up to six suggestions appear in bold, and the same suggestions fill the AutoCorrect submenu.
  const std::vector<std::u32string> suggestions = checker_->Suggest(text, 6);
  for (const std::u32string& s : suggestions) {
    QAction* a = menu.addAction(QString::fromStdU32String(s));
    QFont f = a->font();
    f.setBold(true);
    a->setFont(f);
    replace.push_back({a, s});
  }
  if (suggestions.empty()) menu.addAction("(no suggestions)")->setEnabled(false);
  menu.addSeparator();
  QAction* ignore = menu.addAction("&Ignore once");
  QAction* ignoreAll = menu.addAction("I&gnore all");
  QAction* add = menu.addAction("&Add to dictionary");
  QMenu* correct = menu.addMenu("Auto&Correct");
  for (const std::u32string& s : suggestions)
    autoCorrect.push_back({correct->addAction(QString::fromStdU32String(s)), s});
  correct->setEnabled(!suggestions.empty());
  menu.addSeparator();
  QAction* dialog = menu.addAction("&Spelling...");

  QAction* chosen = RunMenu(menu, editor.viewport()->mapToGlobal(viewportPos));
  if (!chosen) return true;  // cancelled: the word stays selected
  // collapse ends up false when a replacement was made; otherwise the caret is later put at the
  // word's start, unless the spelling dialog was chosen.
  bool collapse = true;
  for (const auto& [a, s] : replace)
    if (a == chosen) {
      ReplaceTextAt(editor, pos, len, s);
      collapse = false;
    }
  for (const auto& [a, s] : autoCorrect)
    if (a == chosen) {
      std::string error;
      if (!checker_->AddAutoCorrect(text, s, &error) && !error.empty())
        Report(QString::fromStdString(error));
      ReplaceTextAt(editor, pos, len, s);
      collapse = false;
    }
  // Ignore once acts only through the live marks, so without live spelling it has no lasting
  // effect.
  if (chosen == ignore && live_) {
    live_->MarkAccepted(*par, word.Start, word.End);
  } else if (chosen == ignoreAll) {
    checker_->IgnoreAll(text);
    if (live_) live_->UpdateOccurrences(text, true);
  } else if (chosen == add) {
    std::string error;
    if (!checker_->AddUserWord(text, &error) && !error.empty())
      Report(QString::fromStdString(error));
    if (live_) {
      live_->UpdateOccurrences(text, false);
      live_->MarkAccepted(*par, word.Start, word.End);
      // A new user word may affect marks elsewhere, so another idle pass is queued.
      idle_->start(0);
    }
  } else if (chosen == dialog) {
    CheckEditor(editor, 0);
  }
  if (collapse && chosen != dialog) editor.SetCaretPosition(pos);
  editor.viewport()->update();
  return true;
}

}  // namespace lumaro

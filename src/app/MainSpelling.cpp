// The frame's Tools commands Spelling (F7), Thesaurus (Ctrl+F7) and Spelling
// options, over its spell checker.
#include <QAction>

#include "app/SpellingSupport.h"
#include "app/mainform.h"
#include "control/WPRich.h"

namespace lumaro {

// Built on first use and kept for the frame's life; every later call returns the same spell
// checker.
TSpellingSupport& TfrmMain::Spelling() {
  if (!spelling_)
    spelling_ = std::make_unique<TSpellingSupport>(settings_, dialogs_, configDir_,
                                                   DictionaryFolders, this);
  return *spelling_;
}

void TfrmMain::CreateSpellingActions() {
  // handler is a generic parameter so each command passes its own lambda type straight to connect.
  auto make = [this](QAction*& a, const char* name, const QString& caption, QKeySequence key,
                     const char* icon, auto handler) {
    a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(QString(caption).remove('&'));
    a->setIconText(QString(caption).remove('&'));
    if (!key.isEmpty()) a->setShortcut(key);
    if (QIcon::hasThemeIcon(icon)) a->setIcon(QIcon::fromTheme(icon));
    connect(a, &QAction::triggered, this, handler);
  };
  make(acToolsSpellCheck, "acToolsSpellCheck", "&Spelling", QKeySequence(Qt::Key_F7),
       "tools-check-spelling", [this] {
         // Without an active editor nothing happens; the first check also builds the spell
         // support.
         if (TWPRichText* ed = ActiveEditor()) Spelling().CheckEditor(*ed, 2);
       });
  // Replaces the tooltip that make derived from the caption.
  acToolsSpellCheck->setToolTip("Spellcheck document");
  make(acToolsThesaurus, "acToolsThesaurus", "&Thesaurus", QKeySequence(Qt::CTRL | Qt::Key_F7),
       "accessories-dictionary", [this] {
         if (TWPRichText* ed = ActiveEditor()) Spelling().ThesaurusLookup(*ed);
       });
  make(acToolsSpellingOptions, "acToolsSpellingOptions", "Spelling &options...", {}, "",
       [this] { Spelling().ShowOptions(); });
}

}  // namespace lumaro

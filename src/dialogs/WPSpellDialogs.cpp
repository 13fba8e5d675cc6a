// The spelling, thesaurus and spelling options dialogs.
#include "dialogs/WPSpellDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumaro {

namespace {

// Short converter used for every UTF-32 string shown in these dialogs.
QString Q(const std::u32string& s) {
  return QString::fromStdU32String(s);
}

}  // namespace

// Each answer button calls a method of `run_` and then ShowNext. The constructor does not call
// ShowNext, so nothing is shown until the caller does; `run_` is a reference and must outlive the
// dialog.
TWPSpellDialog::TWPSpellDialog(TWPSpellCheckRun& run, QWidget* parent)
    : QDialog(parent), run_(run) {
  setWindowTitle("Spelling");
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Not in dictionary:", this));
  lblContext = new QLabel(this);
  lblContext->setWordWrap(true);
  // Rich text, so the HTML built in ShowNext renders with the word highlighted.
  lblContext->setTextFormat(Qt::RichText);
  lblContext->setFrameShape(QFrame::StyledPanel);
  lblContext->setMinimumHeight(60);
  left->addWidget(lblContext);
  auto* changeLabel = new QLabel("C&hange to:", this);
  edChangeTo = new QLineEdit(this);
  changeLabel->setBuddy(edChangeTo);
  left->addWidget(changeLabel);
  left->addWidget(edChangeTo);
  auto* suggestLabel = new QLabel("Su&ggestions:", this);
  lstSuggestions = new QListWidget(this);
  suggestLabel->setBuddy(lstSuggestions);
  left->addWidget(suggestLabel);
  left->addWidget(lstSuggestions);
  auto* buttons = new QVBoxLayout;
  btnIgnore = new QPushButton("&Ignore", this);
  btnIgnoreAll = new QPushButton("I&gnore all", this);
  btnAdd = new QPushButton("&Add", this);
  btnChange = new QPushButton("&Change", this);
  btnChangeAll = new QPushButton("Change a&ll", this);
  btnCancel = new QPushButton("Cancel", this);
  for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnAdd, btnChange, btnChangeAll, btnCancel})
    buttons->addWidget(b);
  buttons->addStretch();
  btnChange->setDefault(true);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);

  // Picking a suggestion copies it into the change field.
  connect(lstSuggestions, &QListWidget::currentTextChanged, edChangeTo, &QLineEdit::setText);
  // A double-click on a suggestion acts like Change.
  connect(lstSuggestions, &QListWidget::itemDoubleClicked, btnChange, &QPushButton::click);
  connect(btnIgnore, &QPushButton::clicked, this, [this] {
    run_.Ignore();
    ShowNext();
  });
  connect(btnIgnoreAll, &QPushButton::clicked, this, [this] {
    run_.IgnoreAll();
    ShowNext();
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] {
    std::string error;
    // A message is shown only when Add failed and gave a reason.
    if (!run_.Add(&error) && !error.empty()) {
      const QString text = QString::fromStdString(error);
      // A Report hook, when set, takes the place of the warning box.
      Report ? Report(this, text) : (void)QMessageBox::warning(this, "Spelling", text);
    }
    ShowNext();
  });
  auto change = [this](bool all) {
    const std::u32string to = edChangeTo->text().toStdU32String();
    // An empty field, or one equal to the word, counts as Ignore: with no suggestions the field
    // holds the word itself, so pressing Change without editing skips it.
    if (to.empty() || to == run_.Word()) {
      run_.Ignore();
    } else {
      // The result is not checked; ShowNext moves on in any case.
      all ? run_.ChangeAll(to) : run_.Change(to);
    }
    ShowNext();
  };
  connect(btnChange, &QPushButton::clicked, this, [change] { change(false); });
  connect(btnChangeAll, &QPushButton::clicked, this, [change] { change(true); });
  // Cancel rejects; replacements already made stay in the text, since each was its own editor
  // command.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TWPSpellDialog::ShowNext() {
  // The end of the run accepts, so exec answers Accepted for a finished check and Rejected for
  // Cancel.
  if (!run_.Next()) {
    accept();
    return false;
  }
  const std::u32string context = run_.Context();
  const int32_t at = run_.WordOffset();
  const size_t len = run_.Word().size();
  // Some text around the word, the word itself in red.
  const size_t from = at > 60 ? static_cast<size_t>(at) - 60 : 0;
  const std::u32string before = context.substr(from, static_cast<size_t>(at) - from);
  // substr takes at most 60 characters after the word, fewer near the paragraph end.
  const std::u32string after = context.substr(static_cast<size_t>(at) + len, 60);
  // Every piece is HTML-escaped, so markup characters in the text show as written.
  lblContext->setText((from ? QString("…") : QString()) + Q(before).toHtmlEscaped() +
                      "<b><font color=\"red\">" + Q(run_.Word()).toHtmlEscaped() + "</font></b>" +
                      Q(after).toHtmlEscaped());
  lstSuggestions->clear();
  for (const std::u32string& s : run_.Suggestions()) lstSuggestions->addItem(Q(s));
  // Selecting row 0 fills the change field through the currentTextChanged connection.
  if (lstSuggestions->count())
    lstSuggestions->setCurrentRow(0);
  else
    edChangeTo->setText(Q(run_.Word()));
  return true;
}

// The lookup is supplied by the caller, and the given word is looked up at once; the caller reads
// Replacement() after an accepted exec.
TWPThesaurusDialog::TWPThesaurusDialog(
    const std::u32string& word,
    std::function<std::vector<TWPMeaning>(const std::u32string&)> lookup, QWidget* parent)
    : QDialog(parent), lookup_(std::move(lookup)) {
  setWindowTitle("Thesaurus");
  auto* form = new QFormLayout;
  edLookedUp = new QLineEdit(this);
  form->addRow("&Looked up:", edLookedUp);
  lstMeanings = new QListWidget(this);
  lstSynonyms = new QListWidget(this);
  auto* lists = new QHBoxLayout;
  auto* m = new QVBoxLayout;
  m->addWidget(new QLabel("&Meanings:", this));
  m->addWidget(lstMeanings);
  auto* s = new QVBoxLayout;
  s->addWidget(new QLabel("&Synonyms:", this));
  s->addWidget(lstSynonyms);
  lists->addLayout(m);
  lists->addLayout(s);
  edReplaceWith = new QLineEdit(this);
  auto* replaceRow = new QFormLayout;
  replaceRow->addRow("&Replace with:", edReplaceWith);
  lblNothing = new QLabel(this);
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addLayout(lists);
  left->addLayout(replaceRow);
  left->addWidget(lblNothing);
  auto* buttons = new QVBoxLayout;
  btnReplace = new QPushButton("&Replace", this);
  btnLookUp = new QPushButton("Look &up", this);
  btnCancel = new QPushButton("Cancel", this);
  buttons->addWidget(btnReplace);
  buttons->addWidget(btnLookUp);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
  btnReplace->setDefault(true);

  // A new meaning lists its synonyms and selects the first, which fills the replace field.
  connect(lstMeanings, &QListWidget::currentRowChanged, this, [this](int row) {
    lstSynonyms->clear();
    if (row < 0 || row >= static_cast<int>(meanings_.size())) return;
    for (const std::u32string& w : meanings_[static_cast<size_t>(row)].Synonyms)
      lstSynonyms->addItem(Q(w));
    if (lstSynonyms->count()) lstSynonyms->setCurrentRow(0);
  });
  connect(lstSynonyms, &QListWidget::currentTextChanged, edReplaceWith, &QLineEdit::setText);
  // A double-click on a synonym looks that synonym up in turn.
  connect(lstSynonyms, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { LookUp(item->text()); });
  connect(btnLookUp, &QPushButton::clicked, this, [this] {
    // Look up uses the replace field, or the looked-up word again when that field is empty.
    LookUp(edReplaceWith->text().isEmpty() ? edLookedUp->text() : edReplaceWith->text());
  });
  connect(btnReplace, &QPushButton::clicked, this, [this] {
    // Replace closes the dialog only with non-empty replacement text.
    if (!edReplaceWith->text().isEmpty()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  LookUp(Q(word));
}

void TWPThesaurusDialog::LookUp(const QString& word) {
  edLookedUp->setText(word);
  // Without a lookup function the result is always empty.
  meanings_ = lookup_ ? lookup_(word.toStdU32String()) : std::vector<TWPMeaning>{};
  lstMeanings->clear();
  lstSynonyms->clear();
  for (const TWPMeaning& m : meanings_) lstMeanings->addItem(Q(m.Definition));
  // The note is shown only when nothing was found and is cleared otherwise.
  lblNothing->setText(meanings_.empty() ? QString("No meanings found for \"%1\".").arg(word)
                                        : QString());
  if (!meanings_.empty()) lstMeanings->setCurrentRow(0);
  // Replace is offered only when meanings were found.
  btnReplace->setEnabled(!meanings_.empty());
}

QString TWPThesaurusDialog::Replacement() const {
  return edReplaceWith->text();
}

TWPSpellOptionsDialog::TWPSpellOptionsDialog(const TWPSpellOptions& o,
                                             const std::vector<std::string>& languages,
                                             QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Spelling options");
  auto* form = new QFormLayout;
  cmbLanguage = new QComboBox(this);
  for (const std::string& l : languages) cmbLanguage->addItem(QString::fromStdString(l));
  // The combo is not editable, so an unknown language selects nothing new and the first entry
  // stays current.
  cmbLanguage->setCurrentText(QString::fromStdString(o.Language));
  // With no languages the combo is empty and disabled, so Options() answers an empty Language.
  cmbLanguage->setEnabled(!languages.empty());
  form->addRow("&Language:", cmbLanguage);
  chkLiveSpelling = new QCheckBox("Check spelling as you &type", this);
  chkLiveCorrect = new QCheckBox("&Correct words as you type (auto-correct)", this);
  chkIgnoreUpperCase = new QCheckBox("Ignore words in &UPPERCASE", this);
  chkIgnoreNumbers = new QCheckBox("Ignore words with &numbers", this);
  chkLiveSpelling->setChecked(o.LiveSpelling);
  chkLiveCorrect->setChecked(o.LiveCorrect);
  chkIgnoreUpperCase->setChecked(o.IgnoreUpperCase);
  chkIgnoreNumbers->setChecked(o.IgnoreWithNumbers);
  edUserWords = new QPlainTextEdit(this);
  QStringList words;
  for (const std::u32string& w : o.UserWords) words << Q(w);
  // One word per line, matching how Options() reads them back.
  edUserWords->setPlainText(words.join('\n'));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  for (QCheckBox* c : {chkLiveSpelling, chkLiveCorrect, chkIgnoreUpperCase, chkIgnoreNumbers})
    top->addWidget(c);
  top->addWidget(new QLabel("&Words of the user dictionary (one a line):", this));
  top->addWidget(edUserWords);
  top->addWidget(box);
  // The notice goes above everything else.
  if (languages.empty()) top->insertWidget(0, new QLabel("No dictionaries are installed.", this));
}

TWPSpellOptions TWPSpellOptionsDialog::Options() const {
  // Built from the widgets alone; members this dialog does not show keep their defaults.
  TWPSpellOptions o;
  o.Language = cmbLanguage->currentText().toStdString();
  o.LiveSpelling = chkLiveSpelling->isChecked();
  o.LiveCorrect = chkLiveCorrect->isChecked();
  o.IgnoreUpperCase = chkIgnoreUpperCase->isChecked();
  o.IgnoreWithNumbers = chkIgnoreNumbers->isChecked();
  // Lines are trimmed and blank ones dropped: "  foo \n\nbar" gives foo and bar. Duplicates are
  // kept.
  for (const QString& line : edUserWords->toPlainText().split('\n')) {
    const QString w = line.trimmed();
    if (!w.isEmpty()) o.UserWords.push_back(w.toStdU32String());
  }
  return o;
}

}  // namespace lumaro

// The frame's font, colour, case and number commands, the Insert commands, the table
// row and column commands and Zoom: their actions, menus, the Format bar's boxes and
// colour buttons, and their enable rules.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "app/AppDialogs.h"
#include "app/EditorCommands.h"
#include "app/TextCommands.h"
#include "app/mainform.h"
#include "control/WPRich.h"

namespace lumaro {

namespace {

// The colour menus' palette, in menu order.
struct TPaletteEntry {
  const char* name;
  int r, g, b;
};
// Entry order is the order RebuildColorMenu lists the colours in.
constexpr TPaletteEntry kPalette[] = {
    {"Black", 0, 0, 0},       {"Maroon", 128, 0, 0},    {"Green", 0, 128, 0},
    {"Olive", 128, 128, 0},   {"Navy", 0, 0, 128},      {"Purple", 128, 0, 128},
    {"Teal", 0, 128, 128},    {"Gray", 128, 128, 128},  {"Silver", 192, 192, 192},
    {"Red", 255, 0, 0},       {"Lime", 0, 255, 0},      {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},      {"Fuchsia", 255, 0, 255}, {"Aqua", 0, 255, 255},
    {"White", 255, 255, 255},
};

constexpr int kGlyph = 16;  // the toolbar images' size

// Alpha is dropped; QColor channels are 0..255, so each fits the uint8_t cast.
TColor ToRgb(const QColor& c) {
  return WPRGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}
QColor FromRgb(TColor c) {
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// A palette entry's glyph: one pixel wider than the toolbar images, black ground (white
// for black itself), the colour inset 1 pixel for the current colour and 2 for the others.
QIcon PaletteGlyph(const QColor& color, bool current) {
  // 17 by 16 pixels, the ground that shows around the inset colour.
  QPixmap pm(kGlyph + 1, kGlyph);
  // A black ground would hide the black swatch, so black alone gets a white one.
  pm.fill(color == Qt::black ? Qt::white : Qt::black);
  QPainter p(&pm);
  // Current colour: inset 1 leaves a 15 by 14 swatch; others: inset 2 leaves 13 by 12, so the
  // current entry looks larger.
  const int inset = current ? 1 : 2;
  const QRect r = pm.rect().adjusted(inset, inset, -inset, -inset);
  p.fillRect(r, color);
  p.setPen(Qt::gray);
  // Shrunk by one pixel because a 1-pixel outline drawn by drawRect extends one pixel past the
  // rectangle's width and height.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

// The button's image with a 4-pixel bar of `color` along its bottom edge (outlined in
// black when it is the button face's colour).
QIcon ColorBarGlyph(const QIcon& base, const QColor& color, const QColor& face) {
  // Transparent so only the base image and the bar are visible on the button.
  QPixmap pm(kGlyph, kGlyph);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // The base image is squeezed into the top 12 rows; a null icon (missing from the theme) leaves
  // only the bar.
  if (!base.isNull()) base.paint(&p, QRect(0, 0, kGlyph, kGlyph - 4));
  const QRect bar(0, kGlyph - 4, kGlyph, 4);
  p.fillRect(bar, color);
  // A bar in the button face colour would be invisible, so it gets a black outline.
  if (color == face) {
    p.setPen(Qt::black);
    p.drawRect(bar.adjusted(0, 0, -1, -1));
  }
  return QIcon(pm);
}

// The date-and-time patterns of the pick list, as Qt formats.
constexpr const char* kDatePatterns[] = {
    "dd.MM.yy",
    "dd.MM.yyyy",
    "ddd, dd. MMMM yyyy",
    "dddd, dd. MMMM yyyy",
    "dd MMMM, yyyy",
    "dd-MM-yy",
    "MMMM, yyyy",
    "MMM-yy",
    "dd.MM.yyyy HH:mm",
    "dd.MM.yyyy HH:mm:ss",
    "dd.MM.yyyy hh:mm AP",
    "dd.MM.yyyy hh:mm:ss AP",
    "dddd, dd. MMMM yyyy HH:mm",
    "dddd, dd. MMMM yyyy HH:mm:ss",
    "dddd, dd. MMMM yyyy hh:mm AP",
    "dddd, dd. MMMM yyyy hh:mm:ss AP",
    "dd-MM-yy HH:mm",
    "dd-MM-yy HH:mm:ss",
    "dd-MM-yy hh:mm AP",
    "dd-MM-yy hh:mm:ss AP",
};

// Description and pattern pairs separated by '|', handed to OpenFileName for the Graphic command.
constexpr const char* kPictureFilter =
    "Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.emf;*.wmf)|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.emf;"
    "*.wmf|JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF images (*.gif)|*.gif|Bitmaps "
    "(*.bmp)|*.bmp|PNG images (*.png)|*.png|Enhanced metafile (*.emf)|*.emf|Windows metafile "
    "(*.wmf)|*.wmf";

}  // namespace

void TfrmMain::CreateTextCommandActions() {
  auto make = [this](QAction*& a, const char* name, const QString& caption, QKeySequence key,
                     auto handler, const QString& hint = {}) {
    a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
    a->setIconText(QString(caption).remove('&'));
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, handler);
  };
  const auto shiftCtrl = [](int key) { return QKeySequence(Qt::SHIFT | Qt::CTRL | key); };

  // ---- Format: font and colours
  make(acFormatFont, "acFormatFont", "&Font...", {}, [this] {
    TWPRichText* ed = ActiveEditor();
    if (!ed) return;
    // An empty result means the font dialog was cancelled.
    const auto chosen = dialogs_.ChooseFont(this, CurrentFont(*ed));
    if (!chosen) return;
    // A size outside 1..kMaxFontSize brings a warning and applies nothing.
    if (chosen->Size < 1 || chosen->Size > kMaxFontSize) {
      dialogs_.Warning(this,
                       QString("Please choose a size between 1 and %1 points.").arg(kMaxFontSize));
      return;
    }
    OnEditor([&](TWPRichText& e) { return ApplyFont(e, *chosen); });
  });
  make(acFormatFontSize, "acFormatFontSize", "Font&size...", {}, [this] { ApplyFontSizeBox(); });
  make(acFormatFontColor, "acFormatFontColor", "Font&color...", {}, [this] {
    // The colour dialog starts at FontColor; on OK, ApplyColor stores, redraws and applies the
    // choice.
    if (const auto c = dialogs_.ChooseColor(this, FontColor)) ApplyColor(false, *c);
  });
  make(acFormatHighLightColor, "acFormatHighLightColor", "&Highlight color...", {}, [this] {
    if (const auto c = dialogs_.ChooseColor(this, HighlightColor)) ApplyColor(true, *c);
  });

  // ---- Format: numbers and case
  auto convert = [this](TNumberConversion to) {
    // The locale is read on each trigger, so the current default locale's separators are used.
    return [this, to] {
      const QLocale locale;
      const char32_t decimal = locale.decimalPoint().at(0).unicode();
      const QString group = locale.groupSeparator();
      // Only the first UTF-16 unit of each separator is passed; a locale without a group separator
      // passes U'\0'.
      const char32_t thousands = group.isEmpty() ? U'\0' : group.at(0).unicode();
      OnEditor([&](TWPRichText& e) { return ConvertSelectedNumber(e, to, decimal, thousands); });
    };
  };
  make(acFormatNumberToText, "acFormatNumberToText", "Number to &Text", {},
       convert(TNumberConversion::Words), "Number to text");
  make(acFormatNumberToRomanNumerals, "acFormatNumberToRomanNumerals", "Number to &roman numerals",
       {}, convert(TNumberConversion::Roman));
  auto changeCase = [this](TCaseChange c) {
    // The case mode is captured by value, so each action keeps its own.
    return [this, c] { OnEditor([c](TWPRichText& e) { return ChangeCase(e, c); }); };
  };
  make(acFormatUppercase, "acFormatUppercase", "&Upper case", {}, changeCase(TCaseChange::Upper));
  make(acFormatLowercase, "acFormatLowercase", "&Lower case", {}, changeCase(TCaseChange::Lower));

  // ---- Insert
  auto type = [this](std::u32string text) {
    // Each handler owns its copy of the text; OnEditor gets false for a read-only editor and
    // nothing is typed.
    return [this, text] {
      OnEditor([&text](TWPRichText& e) {
        if (e.ReadOnly()) return false;
        e.InputString(text);
        return true;
      });
    };
  };
  // Types a single form feed character (U+000C) at the caret.
  make(acInsertPageBreak, "acInsertPageBreak", "Page &break", {}, type(U"\f"));
  make(acInsertDateAndTime, "acInsertDateAndTime", "&Date and time...", shiftCtrl(Qt::Key_D),
       [this, type] {
         if (!ActiveEditor()) return;
         const QDateTime now = QDateTime::currentDateTime();
         const QLocale locale;
         QStringList items;
         // Every pattern is formatted for the same moment in the current locale, so the list shows
         // ready-made strings.
         for (const char* pattern : kDatePatterns) items << locale.toString(now, pattern);
         const auto chosen = dialogs_.PickItem(this, "Select date/time format", items);
         // Cancel or an empty pick inserts nothing.
         if (!chosen || chosen->isEmpty()) return;
         // type builds the handler and the trailing () runs it at once with the chosen string.
         type(chosen->toStdU32String())();
       });
  make(
      acInsertGraphic, "acInsertGraphic", "&Graphic...", shiftCtrl(Qt::Key_G),
      [this] {
        TWPRichText* ed = ActiveEditor();
        if (!ed || ed->ReadOnly()) return;
        const QString name = dialogs_.OpenFileName(this, kPictureFilter);
        if (name.isEmpty()) return;
        // Converted through UTF-32 so names with non-ASCII characters reach the path intact.
        const std::filesystem::path file = name.toStdU32String();
        OnEditor([&](TWPRichText& e) { return e.InsertFile(file); });
      },
      "Insert graphic...");
  struct CharEntry {
    const char* name;
    const char* caption;
    char32_t ch;
  };
  const CharEntry chars[] = {
      {"acInsertCopyright", "&Copyright (©)", U'©'},
      {"acInsertTrademark", "Trademark (™)", U'™'},
      {"acInsertRegistered", "&Registered (®)", U'®'},
      {"acInsertAt", "&At character (@)", U'@'},
      {"acInsertEuro", "&Euro (€)", U'€'},
      {"acInsertDollar", "Dollar ($)", U'$'},
      {"acInsertYen", "Yen (¥)", U'¥'},
      {"acInsertPound", "&Pound (£)", U'£'},
      {"acInsertCent", "Cent (¢)", U'¢'},
  };
  // acInsertChars is filled in table order; CreateTextCommandMenus picks entries by these indices
  // (8 is Cent).
  for (size_t i = 0; i < std::size(chars); ++i)
    make(acInsertChars[i], chars[i].name, QString::fromUtf8(chars[i].caption), {},
         type(std::u32string(1, chars[i].ch)));
  struct FieldEntry {
    const char* name;
    const char* caption;
    const char* field;
  };
  const FieldEntry fields[] = {
      {"acInsertTFPageNumber", "&Pagenumber", "PAGE"},
      {"acInsertTFNumPages", "&Number of pages", "NUMPAGES"},
      {"acInsertTFNextPage", "&Next page", "NEXTPAGE"},
      {"acInsertTFPriorPage", "P&rior page", "PRIORPAGE"},
      {"acInsertTFDate", "&Date", "DATE"},
      {"acInsertTFTime", "&Time", "TIME"},
  };
  for (size_t i = 0; i < std::size(fields); ++i) {
    // Copied into a std::string so the handler owns the field name after the table goes out of
    // scope.
    const std::string field = fields[i].field;
    make(acInsertTextFields[i], fields[i].name, fields[i].caption, {}, [this, field] {
      // For a read-only editor the && stops before InsertTextField, and OnEditor gets false.
      OnEditor([&](TWPRichText& e) { return !e.ReadOnly() && InsertTextField(e, field); });
    });
  }

  // ---- Table
  struct TableEntry {
    QAction*& action;
    const char* name;
    const char* caption;
    TTableCommand command;
  };
  const TableEntry tables[] = {
      {acTableAddRow, "acTableAddRow", "&Add row", TTableCommand::AddRow},
      {acTableAddColumn, "acTableAddColumn", "Add &column", TTableCommand::AddColumn},
      {acTableDeleteRow, "acTableDeleteRow", "&Delete row", TTableCommand::DeleteRow},
      {acTableDeleteColumn, "acTableDeleteColumn", "Delete c&olumn", TTableCommand::DeleteColumn},
      {acTableSplitCells, "acTableSplitCells", "&Split cells", TTableCommand::SplitCells},
      {acTableCombineCells, "acTableCombineCells", "Co&mbine cells", TTableCommand::CombineCells},
  };
  for (const TableEntry& t : tables) {
    const TTableCommand command = t.command;
    // A command the table cannot take (the last row deleted ...) changes nothing.
    make(t.action, t.name, t.caption, {}, [this, command] {
      // "|| true" hands OnEditor true even when RunTableCommand refuses the command.
      OnEditor([command](TWPRichText& e) { return RunTableCommand(e, command) || true; });
    });
  }

  make(menuBarKey_, "acMenuBar", "Menu bar", QKeySequence(Qt::Key_F10), [this] { OpenMenuBar(); });
  // Added to the frame so the F10 shortcut works although the action is in no menu or bar.
  addAction(menuBarKey_);

  // ---- View
  make(acViewZoom, "acViewZoom", "&Zoom...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), [this] {
    TWPRichText* ed = ActiveEditor();
    if (!ed) return;
    const auto text =
        dialogs_.InputText(this, "Zoom", "Enter Zoom in percent", QString::number(ed->Zooming()));
    if (!text) return;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 150 " gives 150; "150%" fails and is reported.
    const int zoom = text->trimmed().toInt(&ok);
    if (!ok) {
      ReportError(QString("'%1' is not a valid integer value.").arg(*text));
      return;
    }
    ed->SetZooming(zoom);
    // Refreshes the actions and boxes after the zoom change.
    UpdateActions();
  });
}

// Reads the size box's text and applies it to the editor; called both from the box and from the
// Font size action.
void TfrmMain::ApplyFontSizeBox() {
  if (!FontSizeBox) return;
  bool ok = false;
  const int size = FontSizeBox->currentText().trimmed().toInt(&ok);
  if (!ok) return;  // not a number: nothing changes
  // The validator lets 0 through, so the range is checked again here; 0 brings a warning.
  if (size < 1 || size > kMaxFontSize) {
    dialogs_.Warning(this,
                     QString("Please enter a size between 1 and %1 points.").arg(kMaxFontSize));
    return;
  }
  OnEditor([size](TWPRichText& e) { return SetFontSize(e, size); }, true);
}

void TfrmMain::ApplyColor(bool highlight, const QColor& color) {
  (highlight ? HighlightColor : FontColor) = color;
  RebuildColorMenu(highlight);
  const TColor rgb = ToRgb(color);
  OnEditor([&](TWPRichText& e) { return SetTextColor(e, rgb, highlight); });
}

void TfrmMain::RebuildColorMenu(bool highlight) {
  QToolButton* button = highlight ? HighlightButton : FontColorButton;
  const QColor current = highlight ? HighlightColor : FontColor;
  // Before AddFormatBarBoxes there is no button, so nothing is drawn.
  if (!button) return;
  QMenu* menu = button->menu();
  // Rebuilt from scratch so exactly one entry, the current colour, is checked and drawn larger.
  menu->clear();
  for (const TPaletteEntry& p : kPalette) {
    const QColor c(p.r, p.g, p.b);
    QAction* entry = menu->addAction(PaletteGlyph(c, c == current), p.name);
    entry->setCheckable(true);
    entry->setChecked(c == current);
    connect(entry, &QAction::triggered, this, [this, highlight, c] { ApplyColor(highlight, c); });
  }
  QAction* action = highlight ? acFormatHighLightColor : acFormatFontColor;
  const QIcon base = QIcon::fromTheme(highlight ? "format-fill-color" : "format-text-color");
  // The frame palette's Button colour decides whether the bar gets its outline.
  button->setIcon(ColorBarGlyph(base, current, palette().color(QPalette::Button)));
  // The action takes the button's icon, so menu entries show the same colour bar.
  action->setIcon(button->icon());
}

void TfrmMain::AddFormatBarBoxes() {
  // The widgets are built once; later calls only add the existing ones to FormatBar again.
  if (!FontNameBox) {
    FontNameBox = new QComboBox(this);
    FontNameBox->setObjectName("FontNameBox");
    FontNameBox->setEditable(true);
    FontNameBox->setMaxVisibleItems(12);
    FontNameBox->setMinimumContentsLength(12);
    // Lists every font family the font database reports.
    FontNameBox->addItems(QFontDatabase::families());
    FontNameBox->setToolTip("Font");
    // textActivated fires on a pick from the list or on Enter in the edit field.
    connect(FontNameBox, &QComboBox::textActivated, this, [this](const QString& name) {
      const std::string family = name.trimmed().toStdString();
      OnEditor([&](TWPRichText& e) { return SetFontName(e, family); }, true);
    });
    FontSizeBox = new QComboBox(this);
    FontSizeBox->setObjectName("FontSizeBox");
    FontSizeBox->setEditable(true);
    FontSizeBox->setMinimumContentsLength(3);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 48, 64, 72})
      FontSizeBox->addItem(QString::number(s));
    // Digits only.
    FontSizeBox->lineEdit()->setValidator(new QIntValidator(0, 99999, FontSizeBox));
    FontSizeBox->setToolTip("Font size");
    connect(FontSizeBox, &QComboBox::textActivated, this, [this] { ApplyFontSizeBox(); });
    auto colorButton = [this](QToolButton*& b, QAction* action, const char* name) {
      b = new QToolButton(this);
      b->setObjectName(name);
      // MenuButtonPopup gives the button a separate arrow part for the palette menu.
      b->setPopupMode(QToolButton::MenuButtonPopup);
      b->setMenu(new QMenu(b));
      b->setToolTip(action->toolTip());
      // A click on the button applies its current colour; the arrow opens the menu.
      connect(b, &QToolButton::clicked, this, [this, b] {
        // The button's identity decides which colour is applied.
        const bool highlight = b == HighlightButton;
        ApplyColor(highlight, highlight ? HighlightColor : FontColor);
      });
    };
    colorButton(FontColorButton, acFormatFontColor, "FontColorButton");
    colorButton(HighlightButton, acFormatHighLightColor, "HighlightButton");
    // On no bar at start: a child of the frame left shown would sit over the menu bar.
    HighlightButton->hide();
    // Needs acFormatFontColor and acFormatHighLightColor, whose tooltips colorButton also reads,
    // so CreateTextCommandActions must run first.
    RebuildColorMenu(false);
    RebuildColorMenu(true);
  }
  FormatBar->addWidget(FontNameBox);
  FormatBar->addWidget(FontSizeBox);
  FormatBar->addWidget(FontColorButton);
  FormatBar->addSeparator();
}

// Inserts the text commands before each menu's current first entry, so they lead the menus built
// earlier.
void TfrmMain::CreateTextCommandMenus(QMenu* insert, QMenu* format, QMenu* table) {
  // Insert: Page break, Date and time | File, Graphic | special characters, Textfield.
  QAction* first = insert->actions().value(0);
  insert->insertActions(first, {acInsertPageBreak, acInsertDateAndTime});
  insert->insertSeparator(first);
  insert->addAction(acInsertGraphic);
  QMenu* characters = insert->addMenu("Special &characters");
  characters->addActions({acInsertChars[0], acInsertChars[1], acInsertChars[2], acInsertChars[3]});
  characters->addSeparator();
  characters->addActions(
      {acInsertChars[4], acInsertChars[5], acInsertChars[8], acInsertChars[6], acInsertChars[7]});
  QMenu* fields = insert->addMenu("&Textfield");
  for (QAction* a : acInsertTextFields) fields->addAction(a);

  // Format: Font, Font color, Highlight color | ... | Number to Text, Number to roman
  // numerals, Change case | Bullets ...
  first = format->actions().value(0);
  format->insertActions(first, {acFormatFont, acFormatFontColor, acFormatHighLightColor});
  format->insertSeparator(first);
  format->insertActions(first, {acFormatNumberToText, acFormatNumberToRomanNumerals});
  QMenu* changeCase = new QMenu("Change &case", format);
  changeCase->addActions({acFormatUppercase, acFormatLowercase});
  format->insertMenu(first, changeCase);
  format->insertSeparator(first);

  // The separator is added only after existing entries, so the menu never starts with one.
  if (!table->actions().isEmpty()) table->addSeparator();
  table->addActions({acTableAddRow, acTableAddColumn, acTableDeleteRow, acTableDeleteColumn});
  table->addSeparator();
  table->addActions({acTableSplitCells, acTableCombineCells});
}

// Applies the enable rules and, when an editor is active, syncs the Format bar with the caret's
// font and colours.
void TfrmMain::UpdateTextCommandActions(TWPRichText* editor, bool selection, bool table) {
  const bool doc = editor != nullptr;
  for (QAction* a : {acFormatFont, acFormatFontSize, acFormatFontColor, acFormatHighLightColor,
                     acInsertPageBreak, acInsertDateAndTime, acInsertGraphic, acViewZoom})
    a->setEnabled(doc);
  // Enabled for read-only editors too; the insert handlers check ReadOnly themselves.
  for (QAction* a : acInsertChars) a->setEnabled(doc);
  for (QAction* a : acInsertTextFields) a->setEnabled(doc);
  for (QAction* a :
       {acFormatNumberToText, acFormatNumberToRomanNumerals, acFormatUppercase, acFormatLowercase})
    a->setEnabled(selection);
  for (QAction* a : {acTableAddRow, acTableAddColumn, acTableDeleteRow, acTableDeleteColumn,
                     acTableSplitCells, acTableCombineCells})
    a->setEnabled(table);
  for (QWidget* w :
       {static_cast<QWidget*>(FontNameBox), static_cast<QWidget*>(FontSizeBox),
        static_cast<QWidget*>(FontColorButton), static_cast<QWidget*>(HighlightButton)})
    if (w) w->setEnabled(doc);
  if (!editor) return;

  // The boxes and colour buttons follow the caret (not while the user types in a box).
  const TFontChoice font = CurrentFont(*editor);
  // A focused box is left alone so text the user is typing is not overwritten.
  if (FontNameBox && !FontNameBox->hasFocus())
    FontNameBox->setEditText(QString::fromStdString(font.Name));
  if (FontSizeBox && !FontSizeBox->hasFocus())
    FontSizeBox->setEditText(font.Size > 0 ? QString::number(font.Size) : QString());
  const QColor text = FromRgb(CaretColor(*editor, false));
  // Rebuilt only on change, so the menu and glyphs are not redrawn on every update.
  if (text != FontColor) {
    FontColor = text;
    RebuildColorMenu(false);
  }
  const QColor background = FromRgb(CaretColor(*editor, true));
  // The highlight follows the caret only when the engine's BKColor() is non-zero; otherwise the
  // last chosen highlight stays.
  if (background != HighlightColor && editor->Engine().Attributes().BKColor() != 0) {
    HighlightColor = background;
    RebuildColorMenu(true);
  }
}

}  // namespace lumaro

// The frame window: the MDI area with its document windows, the File and Windows
// commands, the status bar, the toolbars with the bar of open documents, the
// recent-files list, start-up and the orderly exit with its save questions.
// Definitions: mainform.cpp (actions, menus, start-up), mainform_Windows.cpp and
// mainform_Files.cpp; the commands in Main*.cpp.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/MenuStyle.h"
#include "app/Settings.h"
#include "app/StatusPanels.h"
#include "model/WPStyCol.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace lumaro {

class IAppDialogs;
class ITextConverters;
class TfrmChild;
class TSpellingSupport;
class TWPBulletDlg;
class TWPCustomAttrDlg;
class TWPFindDialog;
class TWPParagraphPropDlg;
class TWPReplaceDialog;
class TWPRichText;
class TWPSymbolDlg;
class TWPTabDlg;
class TWPTableDlg;

// The texts the frame shows.
inline constexpr const char* kSaveQuestion = "Do you want to save latest changes to this document?";
inline constexpr const char* kWrongConverter = "Wrong converter or unknown file format!";
inline constexpr const char* kFileNotFound = "File not found.";
inline constexpr const char* kErrorOpening = "Error while opening document";
inline constexpr const char* kDecrypted = "File successfully decrypted!";
inline constexpr const char* kEncrypted = "File successfully encrypted!";
inline constexpr const char* kBaseOpenFilter =
    "Richtext document (*.rtf)|*.rtf|ANSI text (*.txt)|*.txt";
inline constexpr const char* kSaveFilter =
    "Richtext documents (*.rtf)|*.rtf|HTML documents (*.html;*.htm)|*.html;*.htm|Text files "
    "(*.txt)|*.txt|Encrypted richtext (*.ert)|*.ert|All files (*.*)|*.*";

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // Runs the frame's creation step. The settings, dialogs and converters must outlive
  // the frame; `configDir` holds toolbars.ini.
  TfrmMain(TLumaroSettings& settings, IAppDialogs& dialogs, ITextConverters& converters,
           std::filesystem::path configDir, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- operations other parts use
  TfrmChild* ActiveChild() const;
  // A new, empty, active document window named `name`.
  void CreateChild(const QString& name);
  // Save (false) or Save as (true) of the active document; true when it was written.
  bool SaveDocument(bool askForName);
  void ApplyEditorSettings();
  // The version text of the executable at `path`; empty: this program.
  static QString GetVersionString(const QString& path);

  // ---- commands
  void FileNew();
  void FileOpen();
  void FileClose();
  void InsertFile();
  // File ▸ Print (the system print dialog first) and File ▸ Save as PDF. MainPrint.cpp.
  void FilePrint();
  void FileSaveAsPdf();
  void OpenRecent(const QString& path);
  void ShowPreferences();
  // The look of the menu bar and toolbars now; SetMenuStyle applies a stored value.
  TMenuStyle MenuStyle() const { return menuStyle_; }
  void SetMenuStyle(int value);
  // Loads `path` into `child`'s editor: native formats through the editor, others through
  // the text converters (silently nothing when none succeeds). Raises on reader failures.
  void LoadIntoWindow(TfrmChild* child, const std::filesystem::path& path, bool insert);
  // The open dialog's filter with the converters' entries.
  QString BuildOpenFilter();

  // The show step: version check, start document, the command line (the arguments after
  // the program name), editor settings. Runs once, when the frame is first shown.
  void RunShowStep();
  void SetCommandLine(QStringList args) { commandLine_ = std::move(args); }

  // ---- document windows
  // The save question; true when the window may close.
  bool QueryCloseChild(TfrmChild* child);
  // Called by a window that is closing for good.
  void ChildClosed(TfrmChild* child);
  // Called when a window's editor reports a change.
  void ChildChanged(TfrmChild* child);
  // Document windows in creation order.
  std::vector<TfrmChild*> Children() const;
  // Asks every window in turn; false at the first refusal, leaving every modified flag
  // as it was. On true every window is approved to close.
  bool AskAllToClose();
  // Renames the window's caption, list entry and bar button.
  void SetChildName(TfrmChild* child, const QString& name);
  void ActivateChild(TfrmChild* child);

  int NonameCount = 0;
  int LastWindowId = 0;
  int IndentStep = 0;  // twips
  TRecentFiles ListMRU;
  std::vector<std::pair<QString, TfrmChild*>> ListWindows;

  QMdiArea* MdiArea = nullptr;
  // Panels 0-4: position, page, zoom, modified, word count; then Num, Caps and Scroll Lock
  // and the date and time, which update themselves.
  QLabel* StatusPanels[5] = {};
  QLabel* LockPanels[3] = {};
  QLabel* ClockPanel = nullptr;
  // Where the lock panels read the keyboard (tests put their own in).
  std::function<std::optional<TLockKeys>()> LockKeyReader = ReadLockKeys;
  void UpdateSelfUpdatingPanels();
  QToolBar* StandardBar = nullptr;
  QToolBar* OpenDocumentsBar = nullptr;
  QAction *acFileNew, *acFileOpen, *acFileClose, *acFileSave, *acFileSaveAs, *acFileExit;
  QAction *acFilePrint, *acFileSaveAsPDF;
  QAction *acInsertFile, *acViewWordWrap, *acToolsPreferences, *acHelpAbout;
  QAction *acWindowsCascade, *acWindowsTileHoriz, *acWindowsTileVertical, *acWindowsNext,
      *acWindowsPrevious, *acWindowsMaximize, *acWindowsMinimize, *acWindowsArrangeIcons,
      *acWindowsClose;

  // Edit, View and Format commands on the active window's editor.
  QAction *acEditUndo, *acEditRedo, *acEditCut, *acEditCopy, *acEditPaste, *acEditDelete,
      *acEditSelectAll, *acEditSelectLine, *acEditSelectSentence, *acEditSelectParagraph,
      *acEditSelectPage, *acEditSelectTable, *acEditSelectRow, *acEditSelectColumn;
  QAction *acEditFind, *acEditReplace;
  QAction *acToolsSpellCheck, *acToolsThesaurus, *acToolsSpellingOptions;
  // The spell checker and thesaurus (MainSpelling.cpp), made on first use with
  // the dictionaries of DictionaryFolders (empty: none; RunGui sets the usual
  // folders).
  TSpellingSupport& Spelling();
  std::vector<std::filesystem::path> DictionaryFolders;
  // Font, colour, case and number commands, the Insert commands, the table row and
  // column commands and Zoom (MainTextCommands.cpp).
  QAction *acFormatFont, *acFormatFontSize, *acFormatFontColor, *acFormatHighLightColor,
      *acFormatNumberToText, *acFormatNumberToRomanNumerals, *acFormatUppercase, *acFormatLowercase;
  QAction *acInsertGraphic, *acInsertPageBreak, *acInsertDateAndTime;
  // Copyright, Trademark, Registered, At, Euro, Dollar, Yen, Pound, Cent.
  QAction* acInsertChars[9] = {};
  // Pagenumber, Number of pages, Next page, Prior page, Date, Time.
  QAction* acInsertTextFields[6] = {};
  QAction *acTableAddRow, *acTableAddColumn, *acTableDeleteRow, *acTableDeleteColumn,
      *acTableSplitCells, *acTableCombineCells;
  QAction* acViewZoom;
  // The font-name and font-size boxes of the Format bar; they follow the caret.
  QComboBox* FontNameBox = nullptr;
  QComboBox* FontSizeBox = nullptr;
  // The split buttons of the text colour and the highlight, each with its colour menu.
  QToolButton* FontColorButton = nullptr;
  QToolButton* HighlightButton = nullptr;
  // Their current colours (blue and yellow at start).
  QColor FontColor{0, 0, 255}, HighlightColor{255, 255, 0};
  // Makes `color` the button's current colour, repaints its bar, rebuilds its menu and
  // applies it to the active editor.
  void ApplyColor(bool highlight, const QColor& color);
  // Applies the size box's text; a size outside 1..255 is refused with a message.
  void ApplyFontSizeBox();
  QAction *acViewControlChars, *acViewNormal, *acViewPageLayout, *acViewZoomNormal,
      *acViewZoomPageWidth, *acViewZoomFullPage;
  QAction *acFormatBold, *acFormatItalic, *acFormatUnderline, *acFormatStrikeout,
      *acFormatSuperScript, *acFormatSubScript, *acFormatAlignLeft, *acFormatAlignCenter,
      *acFormatAlignRight, *acFormatAlignJustify, *acFormatBullet, *acFormatNumbering,
      *acFormatIncIndent, *acFormatDecIndent, *acFormatLineSpacing1, *acFormatLineSpacing15,
      *acFormatLineSpacing2, *acFormatLineSpacing25, *acFormatLineSpacing3;
  QToolBar* FormatBar = nullptr;
  // The formatting dialogs (MainFormatDialogs.cpp): Format Paragraph,
  // Tabulators and Bullets and numbering, Insert Symbol, Table Insert table;
  // each opens its launcher's dialog on the active editor.
  QAction *acFormatParagraph, *acFormatTab, *acFormatBulletAndNumbering, *acInsertSymbol,
      *acTableInsert;
  // Toggle buttons: the side of the selected paragraphs' border on while down.
  QAction *acFormatBorderTop, *acFormatBorderBottom, *acFormatBorderLeft, *acFormatBorderRight;
  QToolBar* TableBar = nullptr;
  QToolBar* InsertBar = nullptr;
  TWPParagraphPropDlg& ParagraphDialog() { return *paragraphDlg_; }
  TWPTabDlg& TabDialog() { return *tabDlg_; }
  TWPTableDlg& TableDialog() { return *tableDlg_; }
  TWPBulletDlg& BulletDialog() { return *bulletDlg_; }
  TWPSymbolDlg& SymbolDialog() { return *symbolDlg_; }
  // The find and replace dialogs (one each, made on first use; opening one
  // closes the other). MainSearch.cpp.
  void ShowSearchDialog(bool replace);
  TWPFindDialog* FindDialog() const { return findDialog_; }
  TWPReplaceDialog* ReplaceDialog() const { return replaceDialog_; }
  // The editor's pop-up menu (shown on a right click in any editor).
  QMenu* EditorPopup = nullptr;
  // Sets every action's enabled and down state from the active window; runs when the
  // application is idle after a change.
  void UpdateActions();

  std::filesystem::path ToolbarFile() const;
  // Writes placement, recent files and toolbar layout (the close step's writes).
  void WriteBackState();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  void CreateStatusBar();
  void RebuildRecentMenu();
  void RebuildWindowMenu();
  // Edit, View and Format commands (MainCommands.cpp).
  void CreateCommandActions();
  void CreateCommandMenus();
  // Images from the desktop's icon theme, with the installed theme behind it.
  void SetCommandIcons();
  void FillStandardBar();
  void CreateFormatBar();
  void UpdateCommandActions(TfrmChild* child);
  void ApplyViewState(TfrmChild* child);
  // The active window's editing control; nullptr without a window.
  TWPRichText* ActiveEditor() const;
  // Runs `command` on the active editor when there is one; a failure the editor reports
  // meanwhile is shown unless `quiet`.
  void OnEditor(const std::function<bool(TWPRichText&)>& command, bool quiet = false);
  void ScheduleActionUpdate();
  // Connects the window's editor to the pop-up menu.
  void HookEditor(TfrmChild* child);
  void UpdateStatus();
  void ClearStatus();
  // "Name[*] - Lumaro" for the active document, with the modified mark; "Lumaro" alone
  // without a document.
  void UpdateFrameTitle();
  void ApplyActivation(TfrmChild* child);
  void TileWindows(bool horizontal);
  void ResetToolbars();
  void ShowAbout();
  QMdiSubWindow* SubWindowOf(TfrmChild* child) const;
  QAction* BarButtonOf(TfrmChild* child) const;
  // Opens an .ert file into `child`; false when the key phrase was not given.
  bool OpenEncrypted(TfrmChild* child, const std::filesystem::path& path);
  // After a file was loaded into a new window: the modified flag and the window's note
  // tell whether the file was damaged.
  void ShowLoadResult(TfrmChild* child);
  bool SaveEncrypted(TfrmChild* child, const std::filesystem::path& path);
  void ReportError(const QString& text, const QString& caption = {});

  TLumaroSettings& settings_;
  IAppDialogs& dialogs_;
  ITextConverters& converters_;
  std::filesystem::path configDir_;
  QPointer<TfrmChild> active_;
  QString openFilter_;  // the filter of the last Open, used by Insert file
  QStringList commandLine_;
  bool shown_ = false;
  bool closing_ = false;
  QMenu* fileMenu_ = nullptr;
  QMenu* windowsMenu_ = nullptr;
  QMenu* toolbarsMenu_ = nullptr;
  QAction* recentSeparator_ = nullptr;
  std::vector<QAction*> recentActions_;
  QActionGroup* barGroup_ = nullptr;
  TMenuStyle menuStyle_ = TMenuStyle::Flat;
  bool updatePending_ = false;
  QToolButton* lineSpacingButton_ = nullptr;
  TWPFindDialog* findDialog_ = nullptr;
  TWPReplaceDialog* replaceDialog_ = nullptr;
  void CreateSpellingActions();
  void CreateFormatDialogActions();
  // The Table and Insert toolbars (row 2, before the Format bar's row).
  void CreateTableInsertBars();
  // Opens `launcher`'s dialog on the active editor.
  void RunFormatDialog(TWPCustomAttrDlg& launcher);
  // The dialogs: enabled with a document whose editor may be edited; the border
  // buttons: with a document, down as the caret paragraph's border.
  void UpdateFormatDialogActions(TWPRichText* editor);
  TWPParagraphPropDlg* paragraphDlg_ = nullptr;
  TWPTabDlg* tabDlg_ = nullptr;
  TWPTableDlg* tableDlg_ = nullptr;
  TWPBulletDlg* bulletDlg_ = nullptr;
  TWPSymbolDlg* symbolDlg_ = nullptr;
  void CreateTextCommandActions();
  void CreateTextCommandMenus(QMenu* insert, QMenu* format, QMenu* table);
  // The boxes and colour buttons at the front of the Format bar.
  void AddFormatBarBoxes();
  void UpdateTextCommandActions(TWPRichText* editor, bool selection, bool table);
  void RebuildColorMenu(bool highlight);
  // Opens the menu bar's first menu (F10, Alt alone).
  void OpenMenuBar();
  bool altAlone_ = false;
  QAction* menuBarKey_ = nullptr;  // F10
  std::unique_ptr<TSpellingSupport> spelling_;
  // The paragraph styles every document window shares: what files bring in their
  // style sheets, and the next style Enter gives a new paragraph.
  TWPStyleCollection styles_;
};

}  // namespace lumaro

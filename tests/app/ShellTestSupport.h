// Doubles for the application shell's tests: dialogs answered from queues, converters
// from a table, and a frame on a scratch settings folder.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDialogs.h"
#include "app/TextConverters.h"
#include "app/child.h"
#include "app/mainform.h"
#include "qt/QtTestApp.h"
#include "support/TestSupport.h"

namespace lumaro::test {

// Answers every question from its queue and records what was shown. An empty queue
// answers Cancel (a question nobody expected shows up as a cancelled dialog).
class TFakeDialogs : public IAppDialogs {
 public:
  // Each queued answer is used once, front first, so a test queues answers in the order the
  // dialogs will appear.
  std::deque<TMsgAnswer> Confirms;
  std::deque<QString> OpenNames, SaveNames;
  std::deque<std::optional<QString>> KeyPhrases;
  std::vector<QString> Shown;  // "confirm: …", "info: …", "error: …", "warning: …"
  std::vector<QString> ErrorCaptions;
  std::vector<QString> OpenFilters;
  int SaveDialogs = 0;

  // Every question is recorded before it is answered, so an unexpected one shows in Shown as well
  // as answering Cancel.
  TMsgAnswer Confirm(QWidget*, const QString& text) override {
    Shown.push_back("confirm: " + text);
    if (Confirms.empty()) return TMsgAnswer::Cancel;
    const TMsgAnswer a = Confirms.front();
    Confirms.pop_front();
    return a;
  }
  void Information(QWidget*, const QString& text) override { Shown.push_back("info: " + text); }
  void Error(QWidget*, const QString& text, const QString& caption) override {
    Shown.push_back("error: " + text);
    ErrorCaptions.push_back(caption);
  }
  void Warning(QWidget*, const QString& text) override { Shown.push_back("warning: " + text); }
  // The filter each open dialog offered is kept. With no queued name the dialog answers an empty
  // string.
  QString OpenFileName(QWidget*, const QString& filter) override {
    OpenFilters.push_back(filter);
    return Pop(OpenNames);
  }
  // Only the number of save dialogs is kept; the filter is not recorded.
  QString SaveFileName(QWidget*, const QString&) override {
    ++SaveDialogs;
    return Pop(SaveNames);
  }
  // An empty queue answers std::nullopt. A test can also queue a std::nullopt to give that answer
  // at a chosen point among others.
  std::optional<QString> KeyPhrase(QWidget*) override {
    if (KeyPhrases.empty()) return std::nullopt;
    auto k = KeyPhrases.front();
    KeyPhrases.pop_front();
    return k;
  }
  // Each showing is counted, and the out-parameters and the result come from the NewVersion*
  // fields below. By default the answers are option 2, dontAsk false and OK.
  bool NewVersion(QWidget*, int& option, bool& dontAsk) override {
    ++NewVersionShown;
    option = NewVersionOption;
    dontAsk = NewVersionDontAsk;
    return NewVersionOk;
  }
  // The print and Save as PDF dialogs: cancelled unless a test answers them.
  std::function<bool(QPrinter&, int pages)> OnPrint;
  std::function<bool(TfrmPDFExport&)> OnPdfExport;
  // With no handler installed, the call answers false.
  bool Print(QWidget*, QPrinter& printer, int pages) override {
    return OnPrint && OnPrint(printer, pages);
  }
  bool PdfExport(TfrmPDFExport& dialog) override { return OnPdfExport && OnPdfExport(dialog); }
  std::deque<TFontChoice> Fonts;
  std::deque<QColor> Colors;
  std::deque<QString> Inputs;
  std::vector<QStringList> PickLists;  // what each pick list offered
  std::deque<int> Picks;               // the row chosen in each
  std::optional<TFontChoice> ChooseFont(QWidget*, const TFontChoice&) override {
    return PopOptional(Fonts);
  }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
    return PopOptional(Colors);
  }
  std::optional<QString> InputText(QWidget*, const QString&, const QString&,
                                   const QString&) override {
    return PopOptional(Inputs);
  }
  // Every offered list is recorded. A missing row, or a queued row past the end of the list,
  // answers std::nullopt: Picks {3} against two items gives no choice.
  std::optional<QString> PickItem(QWidget*, const QString&, const QStringList& items) override {
    PickLists.push_back(items);
    const auto row = PopOptional(Picks);
    if (!row || *row >= items.size()) return std::nullopt;
    return items[*row];
  }
  int NewVersionShown = 0;
  int NewVersionOption = 2;
  bool NewVersionDontAsk = false;
  bool NewVersionOk = true;

 private:
  // Shared by the font, colour, input and pick queues: std::nullopt when the queue is empty,
  // otherwise the front value, which is removed.
  template <class T>
  static std::optional<T> PopOptional(std::deque<T>& q) {
    if (q.empty()) return std::nullopt;
    T v = q.front();
    q.pop_front();
    return v;
  }
  // An empty QString when nothing is queued.
  static QString Pop(std::deque<QString>& q) {
    if (q.empty()) return {};
    QString s = q.front();
    q.pop_front();
    return s;
  }
};

// Converters from a table: each converts by returning fixed RTF, or fails.
class TFakeConverters : public ITextConverters {
 public:
  struct Entry {
    TTextConverter Converter;
    bool Succeeds;
    std::string Rtf;
  };
  std::vector<Entry> Entries;
  std::vector<std::string> Calls;  // converter names in call order

  // Reports the converters in the order of Entries.
  std::vector<TTextConverter> ImportConverters() override {
    std::vector<TTextConverter> out;
    for (const auto& e : Entries) out.push_back(e.Converter);
    return out;
  }
  // Every call is logged by name before the look-up, even for a name with no entry. The first
  // entry with a matching name decides the outcome. A name with no entry answers false and leaves
  // `message` untouched.
  bool ForeignToRtf(const TTextConverter& c, const std::filesystem::path&, std::string& rtf,
                    QString& message) override {
    Calls.push_back(c.Name.toStdString());
    for (const auto& e : Entries)
      if (e.Converter.Name == c.Name) {
        if (!e.Succeeds) {
          message = "Unknown Format";
          return false;
        }
        rtf = e.Rtf;
        return true;
      }
    return false;
  }
};

// A frame with its doubles on a fresh settings folder.
struct TShellFixture {
  // Members are built in declaration order, so Dir and ConfigDir exist before Settings takes its
  // ini path, and Dialogs and Converters exist before the constructor hands them to the frame.
  std::filesystem::path Dir = ScratchDir();
  std::filesystem::path ConfigDir = Dir / "config";
  TLumaroSettings Settings{TWPIniFile(ConfigDir / "lumaro.ini")};
  TFakeDialogs Dialogs;
  TFakeConverters Converters;
  std::unique_ptr<TfrmMain> Frame;

  TShellFixture() {
    QtTestApp();
    std::filesystem::create_directories(ConfigDir);
    Frame = std::make_unique<TfrmMain>(Settings, Dialogs, Converters, ConfigDir);
  }
  // Every child gets CloseApproved before the frame is destroyed. Flush runs in the destructor
  // body, so posted deletions finish while Dialogs, Converters and Settings still exist.
  ~TShellFixture() {
    for (TfrmChild* c : Frame->Children()) c->CloseApproved = true;
    Frame.reset();
    Flush();
  }
  static void Flush() {
    // Deferred-delete events are sent explicitly, because processEvents alone does not run
    // deleteLater deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  QString Path(const std::string& name) const {
    return QString::fromStdString((Dir / name).string());
  }
  // The first element of each ListWindows entry, in the order ListWindows holds them.
  std::vector<QString> Captions() const {
    std::vector<QString> out;
    for (const auto& e : Frame->ListWindows) out.push_back(e.first);
    return out;
  }
};

// A one-paragraph RTF document with one font, ready to serve as file content or converter output.
inline const char* kHelloRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Hello shell world\\par}";

}  // namespace lumaro::test

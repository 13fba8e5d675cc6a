// A read-only page view that stands in as a document window's editor until the editing
// control is embedded: it loads, saves and shows the pages of its document.
#pragma once

#include <QAbstractScrollArea>
#include <memory>

#include "app/EditorHost.h"
#include "layout/WPRtfPA.h"

namespace lumaro {

class TPageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TPageView(QWidget* parent = nullptr);
  void SetDocument(TWPRTFTextPaint* doc);
  void SetZoom(int percent);
  int Zoom() const { return zoom_; }
  void DocumentChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double Scale() const;  // pixels per layout unit
  void UpdateScrollBars();

  TWPRTFTextPaint* doc_ = nullptr;
  int zoom_ = 100;
  static constexpr int kGapPx = 12;
};

class TPageViewEditor : public IEditorHost {
 public:
  explicit TPageViewEditor(QWidget* parent);
  ~TPageViewEditor() override;

  QWidget* Widget() override { return view_; }
  TWPRTFTextIo& Document() override { return *doc_; }
  void LoadFromFile(const std::filesystem::path& path) override;
  void LoadFromBytes(std::string_view bytes, const std::filesystem::path& nameForFormat) override;
  void SaveToFile(const std::filesystem::path& path) override;
  std::string SaveToRtf() override;
  bool Modified() const override { return modified_; }
  void SetModified(bool modified) override;
  std::filesystem::path FileName() const override { return fileName_; }
  void SetFileName(const std::filesystem::path& path) override { fileName_ = path; }
  void NewDocument() override;
  void CaretToStart() override;
  void ApplyStartSettings(const TEditorSettings& settings) override;
  void SetViewFlags(bool grayLines, bool endOfDocumentLine) override;
  bool WordWrap() const override;
  void SetWordWrap(bool on) override;
  TEditorStatus Status() override;

 private:
  std::unique_ptr<TWPRTFTextPaint> MakeDocument() const;
  // Replaces the document by `loaded`, keeping the view settings.
  void Adopt(std::unique_ptr<TWPRTFTextPaint> loaded);
  void Changed();

  TPageView* view_;
  std::unique_ptr<TWPRTFTextPaint> doc_;
  TEditorSettings start_;
  bool modified_ = false;
  std::filesystem::path fileName_;
};

}  // namespace lumaro

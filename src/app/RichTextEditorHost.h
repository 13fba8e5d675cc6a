// The editing control as a document window's editor.
#pragma once

#include <memory>

#include "app/EditorHost.h"

namespace lumaro {

class TWPRichText;

// Implements IEditorHost over TWPRichText; most methods forward to the control or to its engine.
class TRichTextEditorHost : public IEditorHost {
 public:
  explicit TRichTextEditorHost(QWidget* parent);
  ~TRichTextEditorHost() override;

  // Gives callers the concrete control for work the interface does not cover.
  TWPRichText& Control() { return *editor_; }
  QWidget* Widget() override;
  TWPRTFTextIo& Document() override;
  void LoadFromFile(const std::filesystem::path& path) override;
  void LoadFromBytes(std::string_view bytes, const std::filesystem::path& nameForFormat) override;
  // This is the report of the last load. It is reset at the start of each load and stays empty
  // when the data was inserted into existing text.
  const TWPLoadReport& LastLoad() const override { return lastLoad_; }
  void SaveToFile(const std::filesystem::path& path) override;
  std::string SaveToRtf() override;
  bool Modified() const override;
  void SetModified(bool modified) override;
  std::filesystem::path FileName() const override { return fileName_; }
  // Only records the name; the document itself is not touched.
  void SetFileName(const std::filesystem::path& path) override { fileName_ = path; }
  void NewDocument() override;
  void CaretToStart() override;
  void ApplyStartSettings(const TEditorSettings& settings) override;
  void SetViewFlags(bool grayLines, bool endOfDocumentLine) override;
  bool WordWrap() const override;
  void SetWordWrap(bool on) override;
  TEditorStatus Status() override;

 private:
  TWPRichText* editor_;  // owned by the window's widget tree
  // Holds the settings last passed to ApplyStartSettings, which NewDocument reads.
  TEditorSettings start_;
  std::filesystem::path fileName_;
  TWPLoadReport lastLoad_;
};

}  // namespace lumaro

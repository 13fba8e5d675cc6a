// Page pictures for the converter's png format: every page of a laid-out
// document painted through QtCanvas onto a QImage, without a display.
#pragma once

#include <QImage>
#include <filesystem>
#include <string>

namespace lumaro {

class TWPRTFTextPaint;

// Creates the application object on the "offscreen" platform unless one exists;
// the painting classes need it. Idempotent.
void EnsureOffscreenGuiApplication();

// Page `page` (from 0) at `dpi` dots per inch on white paper.
QImage RenderPage(TWPRTFTextPaint& doc, int page, int dpi);

// Writes every page as DIR/STEM-N.png (N from 1), each file replaced atomically.
// Answers the number of pages written; on failure 0 and `error` says why.
int WritePagePngs(TWPRTFTextPaint& doc, const std::filesystem::path& dir, const std::string& stem,
                  int dpi, std::string* error);

}  // namespace lumaro

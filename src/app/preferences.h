// The preferences dialog: the General and Editor pages over lumaro.ini.
#pragma once

#include <QDialog>
#include <functional>

#include "app/Settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QSpinBox;
class QStackedWidget;

namespace lumaro {

class TfrmPrefs : public QDialog {
  Q_OBJECT
 public:
  // Loads every control from `settings`; the menu-style list shows `currentMenuStyle`.
  TfrmPrefs(TLumaroSettings& settings, int currentMenuStyle, QWidget* parent = nullptr);
  // Writes the controls back in the dialog's order (called on OK).
  void Store();
  // Called by the "Associate" button (at once, independent of OK).
  std::function<void()> OnAssociate;

  QCheckBox* chkStartWithNewDoc;
  QSpinBox* edMaxMRU;
  QComboBox* cmbMenuStyle;
  QCheckBox* chkShowGauge;
  QFontComboBox* cmbFontName;
  QComboBox* cmbFontSize;
  QComboBox* cmbColor;
  QComboBox* cmbBGColor;
  QCheckBox *chkBold, *chkItalic, *chkUnderline, *chkStrikeout;
  QCheckBox *chkGrayLines, *chkEODLine, *chkGutter, *chkWordWrap;
  QDoubleSpinBox* edIndent;
  QComboBox *cmbScrollbars, *cmbRulers;
  QStackedWidget* pages;

 private:
  TLumaroSettings& settings_;
};

}  // namespace lumaro

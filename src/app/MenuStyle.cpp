// The menu and toolbar looks through style sheets on the bars.
#include "app/MenuStyle.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QString>
#include <QToolBar>

namespace lumaro {

// Maps a stored setting to a style: 0 gives enhanced and 2 gives standard. 1, and any other number
// including negative or out-of-range values, falls back to flat.
TMenuStyle MenuStyleFromSetting(int value) {
  switch (value) {
    case 0:
      return TMenuStyle::Enhanced;
    case 2:
      return TMenuStyle::Standard;
    default:
      return TMenuStyle::Flat;
  }
}

namespace {

// Style sheets in palette colours, so the desktop's colour scheme is kept.
const char* kEnhancedBars =
    "QMenuBar, QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
    "stop:0 palette(light), stop:1 palette(button)); border-bottom: 1px solid palette(mid); }"
    "QMenuBar::item { padding: 3px 8px; background: transparent; }"
    "QMenuBar::item:selected { background: palette(highlight); color: palette(highlighted-text);"
    " border: 1px solid palette(dark); }"
    "QToolBar QToolButton { border: 1px solid transparent; padding: 2px; }"
    "QToolBar QToolButton:hover { border: 1px solid palette(highlight); "
    "background: palette(alternate-base); }"
    "QToolBar QToolButton:pressed, QToolBar QToolButton:checked { "
    "border: 1px solid palette(highlight); background: palette(midlight); }";
// Plain bars in the window colour with no border. Tool buttons keep a transparent one-pixel frame,
// so the hover frame appears without shifting the button.
const char* kFlatBars =
    "QMenuBar, QToolBar { background: palette(window); border: none; }"
    "QMenuBar::item { padding: 3px 8px; background: transparent; }"
    "QMenuBar::item:selected { background: palette(midlight); }"
    "QToolBar QToolButton { border: 1px solid transparent; padding: 2px; }"
    "QToolBar QToolButton:hover { border: 1px solid palette(mid); }"
    "QToolBar QToolButton:pressed, QToolBar QToolButton:checked { "
    "border: 1px solid palette(dark); background: palette(midlight); }";
// Outset borders draw the bars and buttons raised. Pressed and checked buttons switch to inset, so
// they look pushed in. Unlike the other two sheets, this one has no hover rule.
const char* kStandardBars =
    "QMenuBar, QToolBar { background: palette(button); border: 1px outset palette(button); }"
    "QMenuBar::item { padding: 3px 8px; background: transparent; }"
    "QMenuBar::item:selected { border: 1px inset palette(button); }"
    "QToolBar QToolButton { border: 2px outset palette(button); background: palette(button);"
    " padding: 1px; }"
    "QToolBar QToolButton:pressed, QToolBar QToolButton:checked { "
    "border: 2px inset palette(button); background: palette(midlight); }";

}  // namespace

void ApplyMenuStyle(QMainWindow& window, TMenuStyle style) {
  // Any style that is neither enhanced nor standard gets the flat sheet, which matches the
  // fallback in MenuStyleFromSetting.
  const char* sheet = style == TMenuStyle::Enhanced   ? kEnhancedBars
                      : style == TMenuStyle::Standard ? kStandardBars
                                                      : kFlatBars;
  // On the bars themselves (buttons added to a bar later take the look from it); the
  // document windows keep the platform's own look.
  window.menuBar()->setStyleSheet(sheet);
  // findChildren searches the whole object tree below the window, so toolbars nested inside other
  // widgets are styled too, but only those that exist at this call.
  for (QToolBar* bar : window.findChildren<QToolBar*>()) bar->setStyleSheet(sheet);
  // The enum value (0, 1 or 2) is stored on the window as a dynamic property, and
  // MenuStyleFromSetting turns it back into the same style.
  window.setProperty("menuStyle", static_cast<int>(style));
}

}  // namespace lumaro

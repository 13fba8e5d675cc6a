// The frame's status bar panels: fixed-width text panels (optionally cutting overlong text
// with an ellipsis) and the keyboard's lock states for the Num, Caps and Scroll panels.
#pragma once

#include <QLabel>
#include <optional>

namespace lumaro {

// A panel `width` pixels wide (more with a large font). With `elide` the width is fixed and
// text wider than the panel is drawn cut with "…" at the end (text() keeps the whole text);
// without, the panel grows to show its text.
class TStatusPanel : public QLabel {
  Q_OBJECT
 public:
  TStatusPanel(int width, bool elide, Qt::Alignment alignment, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool elide_;
};

struct TLockKeys {
  bool Num = false, Caps = false, Scroll = false;
  bool operator==(const TLockKeys&) const = default;
};

// The lock keys' states as the display server's keyboard indicators say; nothing where
// they cannot be read (no X11 display, as offscreen or on Wayland).
std::optional<TLockKeys> ReadLockKeys();

// The texts of the Num, Caps and Scroll panels: the key's short name while it is on.
inline const char* const kLockPanelTexts[3] = {"NUM", "CAPS", "SCRL"};

}  // namespace lumaro

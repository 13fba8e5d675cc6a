// Status bar panels and the keyboard's lock states.
#include "app/StatusPanels.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace lumaro {

TStatusPanel::TStatusPanel(int width, bool elide, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), elide_(elide) {
  // The widths are those of a status bar font whose digits are 7 pixels wide; a wider
  // font widens the panels by as much.
  const double scale = std::max(1.0, fontMetrics().horizontalAdvance(QLatin1Char('0')) / 7.0);
  const int scaled = static_cast<int>(width * scale + 0.5);
  // A panel that cuts its text keeps its width; the others grow to show theirs.
  if (elide)
    setFixedWidth(scaled);
  else
    setMinimumWidth(scaled);
  setAlignment(alignment | Qt::AlignVCenter);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  if (!elide_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  const QRect area = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                        shown, foregroundRole());
}

std::optional<TLockKeys> ReadLockKeys() {
#if QT_CONFIG(xcb)
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  // Xlib is already in the process when Qt runs on X11; its Xkb calls are looked up there
  // rather than linked, so the program also starts where X11 is absent.
  using InternAtomFn = unsigned long (*)(Display*, const char*, int);
  using NamedIndicatorFn = int (*)(Display*, unsigned long, int*, int*, void*, int*);
  static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (!xlib) return std::nullopt;
  static const auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(xlib, "XInternAtom"));
  static const auto namedIndicator =
      reinterpret_cast<NamedIndicatorFn>(dlsym(xlib, "XkbGetNamedIndicator"));
  if (!internAtom || !namedIndicator) return std::nullopt;
  // An indicator the keymap does not have reads as off.
  auto on = [&](const char* name) {
    const unsigned long atom = internAtom(display, name, /*only_if_exists=*/1);
    int value = 0;
    return atom != 0 && namedIndicator(display, atom, nullptr, &value, nullptr, nullptr) &&
           value != 0;
  };
  TLockKeys keys;
  keys.Num = on("Num Lock");
  keys.Caps = on("Caps Lock");
  keys.Scroll = on("Scroll Lock");
  return keys;
#else
  return std::nullopt;
#endif
}

}  // namespace lumaro

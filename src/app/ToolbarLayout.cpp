// Reading and writing toolbars.ini.
#include "app/ToolbarLayout.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include "platform/WPIniFile.h"

namespace lumaro {

namespace {

// Any area other than left, right or bottom, including none, is written as top, and AreaOf reads
// unknown names back as top too.
const char* AreaName(Qt::ToolBarArea a) {
  switch (a) {
    case Qt::LeftToolBarArea:
      return "left";
    case Qt::RightToolBarArea:
      return "right";
    case Qt::BottomToolBarArea:
      return "bottom";
    default:
      return "top";
  }
}

Qt::ToolBarArea AreaOf(const std::string& name) {
  if (name == "left") return Qt::LeftToolBarArea;
  if (name == "right") return Qt::RightToolBarArea;
  if (name == "bottom") return Qt::BottomToolBarArea;
  return Qt::TopToolBarArea;
}

// Each bar's section is named after its object name, so a bar named Standard uses "Toolbar
// Standard".
std::string Section(const QToolBar* bar) {
  return "Toolbar " + bar->objectName().toStdString();
}

}  // namespace

bool SaveToolbarLayout(QMainWindow& window, const std::vector<QToolBar*>& bars,
                       const std::filesystem::path& file) {
  TWPIniFile ini(file);
  bool ok = true;
  for (QToolBar* bar : bars) {
    const std::string sec = Section(bar);
    QStringList items;
    // Separators are written as "-"; actions without an object name are left out because they
    // could not be found again on load.
    for (QAction* a : bar->actions()) {
      if (a->isSeparator())
        items << "-";
      else if (!a->objectName().isEmpty())
        items << a->objectName();
    }
    // Every write is attempted even after one fails, and the result is false if any of them
    // failed.
    ok &= ini.WriteBool(sec, "Visible", !bar->isHidden());
    ok &= ini.WriteString(sec, "Area", AreaName(window.toolBarArea(bar)));
    ok &= ini.WriteBool(sec, "Break", window.toolBarBreak(bar));
    ok &= ini.WriteString(sec, "Items", items.join(',').toStdString());
  }
  return ok;
}

void LoadToolbarLayout(QMainWindow& window, const std::vector<QToolBar*>& bars,
                       const std::filesystem::path& file) {
  TWPIniFile ini(file);
  for (QToolBar* bar : bars) {
    const std::string sec = Section(bar);
    // A bar without a section keeps its built-in place, visibility and items.
    if (!ini.SectionExists(sec)) continue;
    const Qt::ToolBarArea area =
        AreaOf(ini.ReadString(sec, "Area", AreaName(window.toolBarArea(bar))));
    // The break is added before the bar, so the bar starts the new row.
    if (ini.ReadBool(sec, "Break", false)) window.addToolBarBreak(area);
    window.addToolBar(area, bar);
    bar->setVisible(ini.ReadBool(sec, "Visible", true));
    // Without an Items key, or for a bar that cannot be moved, the current items stay; otherwise
    // the bar is cleared and rebuilt in the file's order.
    if (!ini.ValueExists(sec, "Items") || !bar->isMovable()) continue;
    const QStringList names =
        QString::fromStdString(ini.ReadString(sec, "Items", "")).split(',', Qt::SkipEmptyParts);
    bar->clear();
    for (const QString& n : names) {
      if (n.trimmed() == "-") {
        bar->addSeparator();
        continue;
      }
      // Names are looked up among all of the window's child actions; a name with no match is
      // skipped, so that item is simply left out.
      if (QAction* a = window.findChild<QAction*>(n.trimmed())) bar->addAction(a);
    }
  }
}

}  // namespace lumaro

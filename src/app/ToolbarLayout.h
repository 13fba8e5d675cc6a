// The toolbar layout file "toolbars.ini": for each toolbar its visibility, dock area,
// whether it starts a new row, and its items as action names ("-" a separator).
//
//   [Toolbar Standard]
//   Visible=1
//   Area=top
//   Break=0
//   Items=acFileNew,acFileOpen,acFileSave,-,acWindowsCascade
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

class QMainWindow;
class QToolBar;

namespace lumaro {

// Writes the layout of `bars` (identified by their object names). False on failure.
bool SaveToolbarLayout(QMainWindow& window, const std::vector<QToolBar*>& bars,
                       const std::filesystem::path& file);
// Applies a stored layout to `bars`; bars and actions not named in the file keep their
// built-in state, unknown names are ignored. Items are looked up among the window's
// actions by object name. Bars that cannot be moved (the open documents) keep their items.
void LoadToolbarLayout(QMainWindow& window, const std::vector<QToolBar*>& bars,
                       const std::filesystem::path& file);

}  // namespace lumaro

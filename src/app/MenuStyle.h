// The look of the frame's menu bar and toolbars: enhanced, flat or standard, as the
// [Common] MenuStyle setting and the preferences dialog choose it.
#pragma once

class QMainWindow;

namespace lumaro {

enum class TMenuStyle { Enhanced = 0, Flat = 1, Standard = 2 };

// The style a stored value names; values outside 0..2 give flat, the default.
TMenuStyle MenuStyleFromSetting(int value);

// Gives the window's menu bar and every toolbar the look of `style` (buttons added to the
// bars later take it too): enhanced draws the bars with a gradient and framed, highlighted hot
// buttons; flat draws plain bars whose buttons show a thin frame only when hot;
// standard draws raised buttons that look pressed while down.
void ApplyMenuStyle(QMainWindow& window, TMenuStyle style);

}  // namespace lumaro

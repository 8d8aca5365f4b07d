// What a screen reader calls a combo box. On Linux Qt names a combo box by its chosen entry and leaves its label to a
// relation that not every reader follows, so a list box said "宋体" where it should say "字体". Installed once on the
// application, every combo box is named by its own name or its label, as every other field is, and its entry stays
// its value.
#pragma once

namespace core::widgets {

// Installs the naming for every combo box made from now on; a second call does nothing.
void NameComboBoxesByTheirLabels();

} // namespace core::widgets

// The look shared by the findings window's parts: its small buttons, its labels and its lists.
#pragma once

#include <QPushButton>
#include <QString>

namespace pairwick::gui {

inline constexpr const char* PANEL_LABEL_STYLE = "color: @muted; font-size: 12px;";

// The list and the properties table: dark rows, the selection in blue, the Move boxes in green.
QString list_style_sheet();

// A button of the findings window's rows: a screen reader says its label as its name, then
// `description` (also its tooltip) when there is one.
QPushButton* small_button(const QString& text, const QString& description = {});

}  // namespace pairwick::gui

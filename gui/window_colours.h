// The window's colours, each named once. A style sheet names them as "@name" and goes through
// themed(); what is painted takes the same constant as a QColor.
#pragma once

#include <QColor>
#include <QString>

namespace pairwick::gui::colours {

inline constexpr const char* DEEP = "#010409";        // fields, lists and the compare's ground
inline constexpr const char* BACKGROUND = "#0D1117";  // the windows
inline constexpr const char* PANEL = "#161B22";       // headers, captions, unchecked boxes
inline constexpr const char* RAISED = "#21262D";      // buttons, grid lines
inline constexpr const char* HOVER = "#1A1F24";       // a flat button under the pointer
inline constexpr const char* BORDER = "#30363D";
inline constexpr const char* DISABLED = "#484F58";
inline constexpr const char* MUTED = "#8B949E";  // labels, hints, moved rows
inline constexpr const char* TEXT = "#C9D1D9";
inline constexpr const char* WHITE = "#FFFFFF";
inline constexpr const char* ACCENT = "#26FFB1";  // the file kept, chosen boxes, the title line
inline constexpr const char* ACCENT_HOVER = "#1FE09B";
inline constexpr const char* ACCENT_DISABLED = "#1A5C45";
inline constexpr const char* SELECTION = "#1158C7";  // white on it: 6.5 : 1
inline constexpr const char* FOCUS = "#F2CC60";      // the focus ring: 7 : 1 and more against every face
inline constexpr const char* LINK = "#58A6FF";       // addresses, protected files
inline constexpr const char* FAILURE = "#FF6B6B";
inline constexpr const char* FAILURE_HOVER = "#FF8787";
inline constexpr const char* FAILURE_PRESSED = "#FFB3B3";
inline constexpr const char* FAILURE_GROUND = "#2A1A1A";
inline constexpr const char* FAILURE_BORDER = "#442D2D";
inline constexpr const char* FAILURE_SPENT = "#5A2E2E";
inline constexpr const char* DIFFERS = "#FFB86C";  // a property that differs between the two compared files
inline constexpr const char* DIFFERS_GROUND = "#3A2A14";

}  // namespace pairwick::gui::colours

namespace pairwick::gui {

// `sheet` with every "@name" of the colours above (in lower case: "@border", "@accent_hover") replaced
// by its value.
QString themed(QString sheet);

}  // namespace pairwick::gui

#include <QGridLayout>
#include <QMessageBox>

#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

constexpr const char* QUESTION_STYLE =
    "color: @text; font-size: 13px; border: none; background: transparent; padding: 10px;";
constexpr const char* DETAIL_STYLE =
    "color: @muted; font-size: 12px; border: none; background: transparent; padding: 0px 10px 8px 10px;";
constexpr const char* ANSWER_STYLE =
    "QPushButton { background-color: @raised; border: 1px solid @border; border-radius: 4px; color: @text; "
    "font-size: 10px; font-weight: bold; padding: 0px; } QPushButton:hover { background-color: @border; }";

QPushButton* add_answer(QMessageBox& box, const QString& text, QMessageBox::ButtonRole role) {
    QPushButton* button = box.addButton(text, role);
    button->setFixedSize(60, 24);
    button->setStyleSheet(themed(QString::fromLatin1(ANSWER_STYLE)));
    return button;
}

}  // namespace

bool confirm_action(QWidget* parent, const QString& question, const QString& detail) {
    QMessageBox box(parent);
    box.setWindowTitle(Texts::tr("Confirm"));
    box.setMinimumWidth(320);
    box.setIcon(QMessageBox::NoIcon);

    // The box's own text stays empty; the question spans the whole grid so it stands centred above the
    // buttons, whatever the box's width.
    auto* label = new QLabel(question);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(themed(QString::fromLatin1(QUESTION_STYLE)));
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addWidget(label, 0, 0, 1, grid->columnCount());
        // QMessageBox sizes itself to its contents when shown and ignores its own minimum width, so the
        // minimum is carried by the question, which spans the box.
        const QMargins margins = grid->contentsMargins();
        label->setMinimumWidth(box.minimumWidth() - margins.left() - margins.right());
        // How many files go where, below the question, so that a choice made in the findings window is
        // seen before it is acted on. The row under the question is the one Qt keeps for its own
        // informative text, which stays unused.
        if (!detail.isEmpty()) {
            auto* where = new QLabel(detail);
            where->setAlignment(Qt::AlignCenter);
            where->setStyleSheet(themed(QString::fromLatin1(DETAIL_STYLE)));
            grid->addWidget(where, 1, 0, 1, grid->columnCount());
        }
    }

    add_answer(box, Texts::tr("Yes"), QMessageBox::YesRole);
    QPushButton* no_button = add_answer(box, Texts::tr("No"), QMessageBox::NoRole);
    box.exec();
    // No is the only button with the No role, so Qt makes it the escape button: Escape and closing the
    // box report it as clicked.
    return box.clickedButton() != no_button;
}

}  // namespace pairwick::gui

// The window's texts in the user's language. Every text the window shows goes through Texts::tr, so
// that lupdate finds it; the English texts are the sources, and an English catalogue gives counts
// their singular forms.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::gui {

class Texts {
    Q_DECLARE_TR_FUNCTIONS(Pairwick)

public:
    // A text with a count: `source` holds "%Ln" where the count goes, grouped as the user's locale
    // groups digits, and the catalogue chooses the form of the words around it.
    static QString tr(const char* source, const char* disambiguation, std::int64_t count);
};

// A level's label as the window shows it.
QString level_label(const CleaningLevel& level);

// The words the engine says after a count of files left by an action ("files were left because ..."),
// with that count.
QString left_words(std::int64_t count, LeftReason reason);

// A file's reason as the engine gives it ("newer", "fewer pixels (1200 against 4800)", "moved to
// FOLDER"), in the user's language; a reason the catalogue does not hold stays as it is.
QString translated_reason(const std::string& engine_reason);

// Installs the window's catalogues: English for the singular forms, then the user's language when
// Pairwick has it, with Qt's own texts (the standard buttons and dialogs) in that language too.
// Digits are grouped in the user's way from here on ("10,000", "10.000"), the C locale included.
void install_translations(QCoreApplication& application);

}  // namespace pairwick::gui

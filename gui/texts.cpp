#include "texts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <climits>

namespace pairwick::gui {

namespace {

// Sources of texts the engine hands the window in English, so that lupdate lists them.
[[maybe_unused]] constexpr const char* ENGINE_TEXTS[] = {
    QT_TRANSLATE_NOOP("Pairwick", "Strict"),
    QT_TRANSLATE_NOOP("Pairwick", "Balanced"),
    QT_TRANSLATE_NOOP("Pairwick", "Similar"),
    QT_TRANSLATE_NOOP("Pairwick", "Broad"),
    QT_TRANSLATE_N_NOOP("Pairwick", "%Ln files were left because they changed since the scan"),
    QT_TRANSLATE_N_NOOP("Pairwick", "%Ln files were left because they are the kept file itself"),
    QT_TRANSLATE_N_NOOP("Pairwick",
                        "%Ln files were left because the file kept in their place changed since the scan"),
    QT_TRANSLATE_N_NOOP("Pairwick", "%Ln files were left because they are in a protected folder"),
    // Why a file is not the one kept, or what became of it.
    QT_TRANSLATE_NOOP("Pairwick", "kept"),
    QT_TRANSLATE_NOOP("Pairwick", "stays: in a protected folder"),
    QT_TRANSLATE_NOOP("Pairwick", "stays: your choice"),
    QT_TRANSLATE_NOOP("Pairwick", "another file kept: your choice"),
    QT_TRANSLATE_NOOP("Pairwick", "looks alike: for review"),
    QT_TRANSLATE_NOOP("Pairwick", "not read"),
    QT_TRANSLATE_NOOP("Pairwick", "the kept file is in a protected folder"),
    QT_TRANSLATE_NOOP("Pairwick", "fewer pixels"),
    QT_TRANSLATE_NOOP("Pairwick", "more pixels, but displaced"),
    QT_TRANSLATE_NOOP("Pairwick", "shorter"),
    QT_TRANSLATE_NOOP("Pairwick", "longer, but displaced"),
    QT_TRANSLATE_NOOP("Pairwick", "newer"),
    QT_TRANSLATE_NOOP("Pairwick", "older, but displaced"),
    QT_TRANSLATE_NOOP("Pairwick", "smaller file"),
    QT_TRANSLATE_NOOP("Pairwick", "larger file, but displaced"),
    QT_TRANSLATE_NOOP("Pairwick", "the same file"),
    QT_TRANSLATE_NOOP("Pairwick", "another format"),
    QT_TRANSLATE_NOOP("Pairwick", "another format, newer"),
    QT_TRANSLATE_NOOP("Pairwick", "another format, older, but displaced"),
    QT_TRANSLATE_NOOP("Pairwick", "another format, no camera data"),
    QT_TRANSLATE_NOOP("Pairwick", "no camera data"),
    QT_TRANSLATE_NOOP("Pairwick", "camera data, but displaced"),
};

bool load_into(QCoreApplication& application, const QLocale& locale, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace

QString Texts::tr(const char* source, const char* disambiguation, std::int64_t count) {
    // Qt counts in int; a count beyond it is not a folder anyone scans.
    const auto n = static_cast<int>(std::clamp<std::int64_t>(count, 0, INT_MAX));
    return QCoreApplication::translate("Pairwick", source, disambiguation, n);
}

QString level_label(const CleaningLevel& level) {
    const QByteArray source(level.label.data(), static_cast<qsizetype>(level.label.size()));
    return QCoreApplication::translate("Pairwick", source.constData());
}

QString left_words(std::int64_t count, LeftReason reason) {
    // The engine's plural words are the catalogue's sources, after the count.
    const QByteArray source = "%Ln " + QByteArray(left_because(reason).many);
    return Texts::tr(source.constData(), nullptr, count);
}

QString translated_reason(const std::string& engine_reason) {
    const QString reason = QString::fromStdString(engine_reason);
    const QString moved = QStringLiteral("moved to ");
    if (reason.startsWith(moved)) {
        return Texts::tr("moved to %1").arg(reason.mid(moved.size()));
    }
    // "PHRASE (COPY against KEPT)": the pixel counts of a resized copy and of the file kept.
    static const QRegularExpression WITH_PIXELS(QStringLiteral("^(.*) \\((\\d+) against (\\d+)\\)$"));
    if (const QRegularExpressionMatch match = WITH_PIXELS.match(reason); match.hasMatch()) {
        const QByteArray phrase = match.captured(1).toUtf8();
        return Texts::tr("%1 (%2 against %3)")
            .arg(QCoreApplication::translate("Pairwick", phrase.constData()), match.captured(2),
                 match.captured(3));
    }
    const QByteArray phrase = engine_reason.c_str();
    return QCoreApplication::translate("Pairwick", phrase.constData());
}

void install_translations(QCoreApplication& application) {
    QLocale grouped;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    QLocale::setDefault(grouped);

    const QString ours = QStringLiteral(":/i18n");
    // The English catalogue holds only the singular forms; it is searched last.
    load_into(application, QLocale(QLocale::English), QStringLiteral("pairwick"), ours);
    // The user's languages in their order (LANGUAGE first); an English desktop finds the English
    // catalogue again, which changes nothing.
    const QLocale user = QLocale::system();
    if (load_into(application, user, QStringLiteral("pairwick"), ours)) {
        load_into(application, user, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
}

}  // namespace pairwick::gui

/*
 * Reads the command line into a StartRequest, then either prints an answer or brings up the main
 * window. run_application parses under a short-lived QCoreApplication, so help, version and usage
 * errors end the process before a QApplication is made. Only a request to open goes on to the
 * identity, the image decoders and the window, in that order. A folder given on the command line
 * travels in the request to the window's folder field.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>

#include <iostream>

#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

void name_the_application() {
    QCoreApplication::setApplicationName(QStringLiteral("pairwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAIRWICK_VERSION));
}

}  // namespace

StartRequest parse_start_arguments(const QStringList& arguments) {
    name_the_application();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Finds duplicate and look-alike pictures, videos and audio in a folder tree and moves them "
                  "out of the way."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(Texts::tr("folder"), Texts::tr("The folder to put in the folder field."),
                                 Texts::tr("[FOLDER]"));
    StartRequest request;
    // parse only reports failure, where QCommandLineParser::process would print and exit by
    // itself; here the caller decides where the text goes and which exit code follows.
    if (!parser.parse(arguments)) {
        request.action = StartRequest::Action::usage_error;
        request.text =
            Texts::tr("pairwick: %1\nTry 'pairwick --help' for more information.\n").arg(parser.errorText());
        return request;
    }
    // Help is tested before version and before the folder count, so "pairwick --help a b" shows
    // the help rather than an error.
    if (parser.isSet(help)) {
        request.action = StartRequest::Action::help;
        // The parser names the program by how it was started; the help names it as a user types it.
        QStringList lines = parser.helpText().split(QLatin1Char('\n'));
        lines.front() = Texts::tr("Usage: pairwick [options] [FOLDER]");
        request.text = lines.join(QLatin1Char('\n'));
        return request;
    }
    if (parser.isSet(version)) {
        request.action = StartRequest::Action::version;
        request.text = QStringLiteral("pairwick %1\n%2\n")
                           .arg(QStringLiteral(PAIRWICK_VERSION), QString::fromUtf8(LICENCE_NOTICE));
        return request;
    }
    const QStringList folders = parser.positionalArguments();
    // The message names the second folder: "pairwick a b" is refused with 'b' in the text.
    if (folders.size() > 1) {
        request.action = StartRequest::Action::usage_error;
        request.text = Texts::tr(
                           "pairwick: only one folder, got '%1' too\nTry 'pairwick --help' for more "
                           "information.\n")
                           .arg(folders[1]);
        return request;
    }
    if (!folders.isEmpty()) {
        request.folder = folders.front();
    }
    return request;
}

void set_application_identity() {
    name_the_application();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_ID));
}

int run_application(int argc, char** argv) {
    QStringList arguments;
    // The program's name at index 0 is copied too, because the parser skips the first entry as the
    // executable.
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Declared outside the block so that it outlives the reader, which must be gone before
    // QApplication is constructed: Qt allows one application object at a time.
    StartRequest request;
    {
        // The help and the errors of the command line are said in the user's language, before any
        // display is needed.
        QCoreApplication reader(argc, argv);
        install_translations(reader);
        request = parse_start_arguments(arguments);
    }
    switch (request.action) {
        case StartRequest::Action::help:
        case StartRequest::Action::version:
            std::cout << request.text.toLocal8Bit().constData() << std::flush;
            return 0;
        case StartRequest::Action::usage_error:
            // Errors go to stderr with exit code 2; help and version go to stdout with 0, so a
            // script can tell them apart.
            std::cerr << request.text.toLocal8Bit().constData() << std::flush;
            return 2;
        case StartRequest::Action::open:
            break;
    }
    set_taskbar_identity();
    QApplication app(argc, argv);
    // The translators installed on the reader do not carry over to a new application object, so
    // they are installed again.
    install_translations(app);
    set_application_identity();
    try {
        // Done after QApplication exists, since a failure is shown in a message box, and before
        // the window is built; the process then ends with 1.
        init_image_decoding(argv[0]);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, Texts::tr("Pairwick"),
                              Texts::tr("Pairwick cannot start: %1").arg(to_display_text(error.what())));
        return 1;
    }
    // Registered with the meta-type system so that a ScanResult can be an argument of a queued
    // signal.
    qRegisterMetaType<pairwick::ScanResult>();
    // A missing icon file gives an empty icon: the platform's default shows and nothing is reported.
    QApplication::setWindowIcon(program_icon());
    QApplication::setStyle(QStringLiteral("Fusion"));
    std::unique_ptr<MainWindow> ui = build_main_window(default_protected_store());
    if (!request.folder.isEmpty()) {
        // The folder is only filled in, not scanned; with the focus on the start button, one key
        // press begins.
        ui->folder_input->setText(request.folder);
        ui->start_btn->setFocus(Qt::OtherFocusReason);
    }
    ui->window->show();
    // The record goes before `app`: its destructor stops and waits for a scan still running.
    return QApplication::exec();
}

}  // namespace pairwick::gui

// Renders the real window after a scan, for the README:
//   QT_QPA_PLATFORM=offscreen pairwick-screenshot [--findings] OUT.png [FOLDER]
// Without FOLDER it scans a small generated folder of photos, copies and other files. With --findings
// it renders the findings window instead, comparing the first copy with the file kept.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "findings_window.h"
#include "gui_test_v5.h"

namespace {

void write_picture(const QString& file, int seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const double wave = std::sin(u * (3 + seed) * 3.1) * std::cos(v * (2 + seed % 3) * 3.1 + seed);
            const int level = std::clamp(int(128 + 100 * wave), 0, 255);
            image.setPixel(x, y, qRgb(level, (level + 40 * seed) % 256, 255 - level));
        }
    }
    image.save(file, nullptr, 90);
}

// Six photos, two exact copies in a sub-folder, a smaller re-save, a video and two other files. The
// photos are real ones from `photos` (PAIRWICK_SCREENSHOT_PHOTOS, a folder of JPEGs) when it holds six,
// shrunk to 1600 pixels across as a phone's export would be; generated patterns otherwise.
QString make_demo_folder(const QTemporaryDir& dir, const QString& photos) {
    QString folder = dir.filePath("Pictures");
    QDir().mkpath(folder + "/2024 holiday");
    const QStringList real = photos.isEmpty()
                                 ? QStringList()
                                 : QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (int seed = 1; seed <= 6; ++seed) {
        const QString name = folder + QStringLiteral("/IMG_%1.jpg").arg(1000 + seed);
        if (real.size() >= 6) {
            QImage(photos + QLatin1Char('/') + real[seed - 1])
                .scaledToWidth(1600, Qt::SmoothTransformation)
                .save(name, nullptr, 90);
        } else {
            write_picture(name, seed, 640, 480);
        }
    }
    QFile::copy(folder + "/IMG_1001.jpg", folder + "/2024 holiday/IMG_1001 (1).jpg");
    QFile::copy(folder + "/IMG_1004.jpg", folder + "/2024 holiday/IMG_1004 - Copy.jpg");
    // An edit: the same photo made a little brighter, which looks alike but is no copy.
    QImage edited = QImage(folder + "/IMG_1002.jpg").convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < edited.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(edited.scanLine(y));
        for (int x = 0; x < edited.width(); ++x) {
            const auto brighter = [](int level) { return std::min(255, level * 109 / 100); };
            line[x] = qRgb(brighter(qRed(line[x])), brighter(qGreen(line[x])), brighter(qBlue(line[x])));
        }
    }
    edited.save(folder + "/2024 holiday/IMG_1002 (edited).jpg", nullptr, 90);
    QFile video(folder + "/clip.mp4");
    video.open(QIODevice::WriteOnly);
    video.write(QByteArray(300000, 'v'));
    video.close();
    for (const char* other : {"notes.txt", "album.pdf"}) {
        QFile file(folder + "/" + other);
        file.open(QIODevice::WriteOnly);
        file.write("other");
    }
    return folder;
}

}  // namespace

// Opens the findings window on the second file of the group of `name`, and waits until its pictures
// are made.
QWidget* show_findings(pairwick::gui::MainWindow& ui, const QString& name) {
    using pairwick::gui::FindingsModel;
    pairwick::gui::open_findings(ui);
    pairwick::gui::FindingsWindow& findings = *ui.findings_window;
    // The offscreen screen is small; the window is shown at the size of a common laptop screen, or at
    // PAIRWICK_SCREENSHOT_SIZE ("1920x1080").
    const QStringList size =
        qEnvironmentVariable("PAIRWICK_SCREENSHOT_SIZE", QStringLiteral("1280x800")).split(QLatin1Char('x'));
    if (size.size() == 2) {
        findings.showNormal();
        findings.resize(size[0].toInt(), size[1].toInt());
    }
    if (qEnvironmentVariableIsSet("PAIRWICK_SCREENSHOT_COMPACT")) {
        findings.findChild<QCheckBox*>(QStringLiteral("compact_check"))->setChecked(true);
    }
    if (qEnvironmentVariableIsSet("PAIRWICK_SCREENSHOT_FULL_COMPARE")) {
        findings.set_full_compare(true);
    }
    FindingsModel& model = *findings.model();
    auto* list = findings.findChild<QTreeView*>(QStringLiteral("list"));
    for (int group = 0; group < model.rowCount(); ++group) {
        const QModelIndex row = model.index(group, 0);
        if (model.data(row).toString().contains(name)) {
            list->setCurrentIndex(model.index(1, 0, row));
        }
    }
    findings.focus_list();
    auto* loader = findings.findChild<pairwick::gui::ThumbnailLoader*>(QStringLiteral("loader"));
    for (int round = 0; round < 20; ++round) {
        QTest::qWait(50);
        loader->wait_until_idle();
    }
    QTest::qWait(100);
    return &findings;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pairwick::gui::install_translations(app);
    const bool findings = argc > 1 && std::string(argv[1]) == "--findings";
    if (findings) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::cerr << "usage: pairwick-screenshot [--findings] OUT.png [FOLDER]\n";
        return 2;
    }
    pairwick::init_image_decoding(argv[0]);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QTemporaryDir demo(QDir::tempPath() + QStringLiteral("/pairwick-demo-XXXXXX"));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : make_demo_folder(demo, qEnvironmentVariable("PAIRWICK_SCREENSHOT_PHOTOS"));

    auto ui = pairwick::gui::build_main_window();
    ui->window->show();
    ui->folder_input->setText(folder);
    // PAIRWICK_SCREENSHOT_VIDEOS ticks "Also find re-encoded videos", for a folder of clips.
    ui->similar_videos_check->setChecked(qEnvironmentVariableIsSet("PAIRWICK_SCREENSHOT_VIDEOS"));
    ui->start_btn->click();
    if (!QTest::qWaitFor([&ui] { return ui->start_btn->isEnabled(); }, 600000)) {
        std::cerr << "the scan did not finish\n";
        return 1;
    }
    QTest::qWait(100);
    const QString group = qEnvironmentVariable("PAIRWICK_SCREENSHOT_GROUP", QStringLiteral("IMG_1002"));
    QWidget* shown = findings ? show_findings(*ui, group) : ui->window.get();
    if (!shown->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
